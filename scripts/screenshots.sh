#!/usr/bin/env bash
# Makes the README's pictures (docs/screens/*.png) again from docs/screens.zvs,
# headless, so they come out the same on every machine.
#   scripts/screenshots.sh [BUILD_DIR]     (default build/release, built when missing)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/release}"
exe="$build/zelvatro"
if [ ! -x "$exe" ]; then
  scripts/setup.sh
  TARGET=zelvatro scripts/build.sh release
  exe=build/release/zelvatro
fi
mkdir -p docs/screens
"$exe" --headless --script docs/screens.zvs
ls -1 docs/screens/*.png
