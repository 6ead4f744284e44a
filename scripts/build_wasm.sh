#!/usr/bin/env bash
# Builds the web build into build/wasm with Debian's emscripten (no ports):
# the platform and program libraries, the headless program
# (zelvatro_headless.js) and the unit suites that run under node.
# The glyph table comes from the native rasteriser, built first in
# build/release. TARGET=name builds only that target; ZELVATRO_WERROR=ON
# makes every warning an error.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${JOBS:-$(nproc 2>/dev/null || echo 2)}"
# Debian's emscripten finds its node modules (acorn) only there.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"

[ -f build/release/CMakeCache.txt ] || cmake -S . -B build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/release -j "$jobs" --target glyph_table_tool

emcmake cmake -S . -B build/wasm -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_FLAGS_RELEASE=-O2 -DCMAKE_CXX_FLAGS_RELEASE=-O2 -DCMAKE_EXE_LINKER_FLAGS_RELEASE=-O2 \
  -DZELVATRO_TESTS="${ZELVATRO_TESTS:-ON}" -DZELVATRO_WERROR="${ZELVATRO_WERROR:-OFF}" -DZELVATRO_NODE="$(command -v node)" \
  -DZELVATRO_GLYPH_TABLE_TOOL="$PWD/build/release/platform/native/glyph_table_tool" >/dev/null
if [ -n "${TARGET:-}" ]; then
  cmake --build build/wasm -j "$jobs" --target "$TARGET"
else
  cmake --build build/wasm -j "$jobs"
fi
