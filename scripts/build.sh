#!/usr/bin/env bash
# Configures and builds into build/NAME. Usage: build.sh NAME [cmake options...]
set -euo pipefail
cd "$(dirname "$0")/.."
name="$1"; shift
jobs="$(nproc 2>/dev/null || echo 2)"
cmake -S . -B "build/$name" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "build/$name" -j "$jobs"
