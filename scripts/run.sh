#!/usr/bin/env bash
# Installs what is needed, builds and starts Orvandel. The program starts in
# the caller's working folder, so its file choosers open there too.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
exec "$root/build/bin/orvandel" "$@"
