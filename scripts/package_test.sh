#!/usr/bin/env bash
# The Debian package as a user gets it: builds zelvatro_<version>_<arch>.deb
# from a built tree, installs it with apt-get, runs the installed program
# (--version and the headless demo) and removes it again.
#   scripts/package_test.sh [BUILD_DIR]      (default build/release)
set -euo pipefail
cd "$(dirname "$0")/.."
build="$(realpath "${1:-build/release}")"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
apt=($sudo apt-get -y -qq -o DPkg::Lock::Timeout=900)
export DEBIAN_FRONTEND=noninteractive

work="$(mktemp -d)"
cleanup() {
  "${apt[@]}" remove zelvatro >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "package: $*" >&2; exit 1; }
# Quiet unless a step fails.
quiet() { "$@" >"$work/log" 2>&1 || { cat "$work/log" >&2; fail "'$*' failed"; }; }

rm -f "$build"/zelvatro_*.deb
(cd "$build" && quiet cpack -G DEB)
deb="$(ls "$build"/zelvatro_*_*.deb)"
version="$(dpkg-deb -f "$deb" Version)"
quiet "${apt[@]}" install --no-install-recommends "$deb"
[ "$(command -v zelvatro)" = /usr/bin/zelvatro ] || fail "zelvatro is not on the PATH after installing"
said="$(zelvatro --version)"
[ "$said" = "zelvatro $version" ] || fail "--version says '$said', the package is $version"
(cd "$work" && mkdir demo-output &&
  zelvatro --headless --script /usr/share/zelvatro/demo.zvs --record demo-output/demo.wav)
# 4 s of the default patch after Play; the screenshot is a PNG.
[ "$(stat -c %s "$work/demo-output/demo.wav")" -gt 150000 ] || fail "the demo recorded too little"
[ "$(head -c 4 "$work/demo-output/demo.png" | tail -c 3)" = PNG ] || fail "the demo made no screenshot"
for f in /usr/share/applications/zelvatro.desktop /usr/share/icons/hicolor/128x128/apps/zelvatro.png \
  /usr/share/doc/zelvatro/font-notices.txt; do
  [ -f "$f" ] || fail "$f is not installed"
done
quiet "${apt[@]}" remove zelvatro
[ ! -e /usr/bin/zelvatro ] || fail "removing the package left /usr/bin/zelvatro"
echo "package: $(basename "$deb") installed, --version and the headless demo ran, removed"
