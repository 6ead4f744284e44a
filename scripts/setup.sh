#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, when
# any of them is missing. Needs root (or sudo) only when it has to install.
set -euo pipefail

packages=(
  build-essential cmake pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libfreetype-dev libpng-dev nlohmann-json3-dev libsndfile1-dev
  xfonts-base fonts-spleen
  xvfb xauth sox
  emscripten nodejs googletest chromium firefox-esr webkit2gtk-driver
  pulseaudio pulseaudio-utils pipewire pipewire-pulse wireplumber dbus-daemon
  lintian appstream desktop-file-utils shared-mime-info man-db
  shellcheck clang-format
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# The browser tests' driver comes from npm; a Node.js from elsewhere may
# bring its own npm.
command -v npm >/dev/null 2>&1 || missing+=(npm)
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get -o DPkg::Lock::Timeout=900 update -qq
$sudo apt-get install -y -qq -o DPkg::Lock::Timeout=900 --no-install-recommends "${missing[@]}"
