#!/usr/bin/env bash
# Configures and builds into build/NAME.
# Usage: build.sh NAME [cmake options...]; TARGET=name builds only that target.
set -euo pipefail
cd "$(dirname "$0")/.."
name="$1"; shift
jobs="${JOBS:-$(nproc 2>/dev/null || echo 2)}"
cmake -S . -B "build/$name" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
if [ -n "${TARGET:-}" ]; then
  cmake --build "build/$name" -j "$jobs" --target "$TARGET"
else
  cmake --build "build/$name" -j "$jobs"
fi
