#!/usr/bin/env bash
# Installs what is needed, builds and runs the whole test suite headless
# (JOBS=n limits parallel jobs).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
export QT_QPA_PLATFORM=offscreen
# The tests' temporary files go into a folder of their own: whatever they
# leave there is named and fails the run.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
status=0
TMPDIR="$tmp" ctest --test-dir build --output-on-failure -j "${JOBS:-$(nproc)}" || status=$?
if [ -n "$(ls -A "$tmp")" ]; then
  echo "The tests left these in TMPDIR:" >&2
  ls -A "$tmp" >&2
  status=1
fi
exit "$status"
