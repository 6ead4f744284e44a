#!/usr/bin/env bash
# Builds the program and runs it: in a window with sound where there is a
# display, otherwise the bundled headless demo. Extra arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
TARGET=zelvatro scripts/build.sh release -DZELVATRO_SANITIZE=OFF
exe=build/release/zelvatro
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$exe" "$@"
fi
mkdir -p demo-output
echo "No display found: running the headless demo."
"$exe" --headless --script frontends/common/demo.zvs --record demo-output/demo.wav "$@"
echo "Recorded sound: $(pwd)/demo-output/demo.wav"
echo "Screenshot:     $(pwd)/demo-output/demo.png"
