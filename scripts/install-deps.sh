#!/usr/bin/env bash
# Installs what Orvandel needs to build, run and test on Debian 12.
# Idempotent: only missing packages are installed.
set -euo pipefail

packages=(
  # toolchain
  g++ cmake ninja-build pkg-config git
  # libraries
  qt6-base-dev libsqlitecpp-dev libsqlite3-dev libcurl4-openssl-dev qtkeychain-qt6-dev
  # the message body editor's preview
  qt6-webengine-dev
  # the map page's Leaflet (copied beside the program by the build)
  libjs-leaflet
  # xdg-open: opens the manual, the logs and web addresses in the desktop's programs
  xdg-utils
  # "Calibri" is drawn with its metric stand-in; DejaVu for the tests' fixed renders
  fonts-crosextra-carlito fonts-dejavu-core
  # test peers and tools
  python3 python3-aiosmtpd poppler-utils openssl dbus-daemon
  # the rig-control program, TQSL for LoTW, and a private X server for their tests
  flrig trustedqsl xvfb xauth
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
      echo "install-deps.sh: missing packages: ${missing[*]}" >&2
      echo "Install them as root (for example: su -c $0), then run this again." >&2
      exit 1
    fi
    sudo="sudo"
  fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
