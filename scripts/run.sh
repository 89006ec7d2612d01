#!/usr/bin/env bash
# Installs what is needed, builds and starts Orvandel. The program starts in
# the caller's working folder, so its file choosers open there too.
#
# Only the installation needs root. Run by a normal user, the script asks
# sudo for the installation alone (install-deps.sh does). Run through sudo by a
# normal user, it installs as root and then builds and runs as that user, so
# the program and the files it makes are the user's own. Run by root itself (a
# container without other users), it does everything as root.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

"$root/scripts/install-deps.sh"

if [ "$(id -u)" -eq 0 ] && [ -n "${SUDO_USER:-}" ] && [ "$SUDO_USER" != root ]; then
  if runuser -u "$SUDO_USER" -- test -w "$root"; then
    # A build folder left by an earlier run as root becomes the user's.
    if [ -d "$root/build" ]; then chown -R "$SUDO_USER": "$root/build"; fi
    # The user's own home and runtime folder (the keyring is reached
    # through the session bus there); the rest of the environment passes on.
    user_env=(-u XDG_RUNTIME_DIR HOME="$(getent passwd "$SUDO_USER" | cut -d: -f6)")
    runtime="/run/user/$(id -u "$SUDO_USER")"
    if [ -d "$runtime" ]; then user_env+=(XDG_RUNTIME_DIR="$runtime"); fi
    exec runuser -u "$SUDO_USER" -- env "${user_env[@]}" "$root/scripts/run.sh" "$@"
  fi
  echo "run.sh: $SUDO_USER cannot write to $root; building and running as root." >&2
fi

"$root/scripts/build.sh"
exec "$root/build/bin/orvandel" "$@"
