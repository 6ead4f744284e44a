#!/usr/bin/env bash
# The Debian package as a user gets it: builds zelvatro_<version>_<arch>.deb
# from a built tree, checks it with lintian (no error, no warning) and its
# desktop entry, AppStream metainfo, MIME type and manual page with their
# validators, installs it with apt-get, runs the installed program (--version,
# the manual, the headless demo) and removes it again.
#   scripts/package_test.sh [BUILD_DIR]      (default build/release)
set -euo pipefail
cd "$(dirname "$0")/.."
build="$(realpath "${1:-build/release}")"
apt=(apt-get -y -qq -o DPkg::Lock::Timeout=900)
[ "$(id -u)" -ne 0 ] && apt=(sudo "${apt[@]}")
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

# lintian says nothing worse than information (it warns when run as root).
lintian --fail-on error,warning "$deb" >"$work/lintian" 2>&1 ||
  { cat "$work/lintian" >&2; fail "lintian found errors or warnings"; }
grep -E '^[EW]: ' "$work/lintian" >&2 && fail "lintian found errors or warnings"
mkdir "$work/root"
dpkg-deb -x "$deb" "$work/root"
share="$work/root/usr/share"
quiet desktop-file-validate "$share/applications/zelvatro.desktop"
quiet appstreamcli validate --no-net --pedantic "$share"/metainfo/*.metainfo.xml
# The MIME type: a database made from the package's file alone knows *.zvp and
# the first line of a patch file.
mkdir -p "$work/mime/packages"
cp "$share/mime/packages/zelvatro.xml" "$work/mime/packages/"
quiet update-mime-database "$work/mime"
grep -qx '50:application/x-zelvatro-patch:\*.zvp' "$work/mime/globs2" || fail "the MIME type has no *.zvp glob"
grep -qa 'zelvatro-patch' "$work/mime/magic" || fail "the MIME type has no magic"
# The manual page formats without a warning; its version is the package's.
man_warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$share/man/man1/zelvatro.1.gz" 2>&1 >/dev/null)"
[ -z "$man_warnings" ] || fail "the manual page: $man_warnings"
zcat "$share/man/man1/zelvatro.1.gz" | grep -q "^.TH ZELVATRO 1 .*\"zelvatro $version\"" ||
  fail "the manual page does not say version $version"
[ "$(zcat "$share/doc/zelvatro/changelog.gz" | head -1 | cut -d' ' -f2)" = "($version)" ] ||
  fail "the changelog's last entry is not version $version"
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
  /usr/share/doc/zelvatro/font-notices.txt /usr/share/doc/zelvatro/copyright; do
  [ -f "$f" ] || fail "$f is not installed"
done
[ "$(man -w zelvatro)" = /usr/share/man/man1/zelvatro.1.gz ] || fail "man does not find zelvatro(1)"
# The system's MIME database learnt the type on installing, and the desktop
# entry opens it.
grep -q 'application/x-zelvatro-patch:\*.zvp' /usr/share/mime/globs2 || fail "*.zvp is not a known type"
grep -q '^application/x-zelvatro-patch=.*zelvatro.desktop' /usr/share/applications/mimeinfo.cache ||
  fail "zelvatro.desktop does not open application/x-zelvatro-patch"
quiet "${apt[@]}" remove zelvatro
[ ! -e /usr/bin/zelvatro ] || fail "removing the package left /usr/bin/zelvatro"
echo "package: $(basename "$deb") lintian-clean, validated, installed, --version and the headless demo ran, removed"
