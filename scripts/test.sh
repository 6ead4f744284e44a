#!/usr/bin/env bash
# Builds and runs every test twice: a normal build, then one with
# AddressSanitizer and UndefinedBehaviorSanitizer (halting on the first report);
# between them the Debian package and a ThreadSanitizer build are checked.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs="${JOBS:-$(nproc 2>/dev/null || echo 2)}"
# Every build here fails on a compiler warning (build_wasm.sh and
# tsan_test.sh read this too).
export ZELVATRO_WERROR=ON
scripts/check_graph.sh  # the folders include each other one way only
scripts/lint.sh         # the shell scripts checked, and the C++ files already formatted

scripts/build.sh release -DZELVATRO_WERROR=ON -DZELVATRO_SANITIZE=OFF -DZELVATRO_TESTS=ON -DZELVATRO_BENCH=ON
# The web build first: the release tests repeat the end-to-end runs under
# node with it, then its own unit suites run there.
scripts/build_wasm.sh
(cd build/release && ctest --output-on-failure --timeout 600 -j "$jobs")
(cd build/wasm && ctest --output-on-failure --timeout 600 -j "$jobs")
scripts/package_test.sh build/release  # the .deb installed with apt-get, run, removed
scripts/tsan_test.sh                   # ThreadSanitizer on the audio paths

scripts/web_test.sh  # the web version in headless Chromium

scripts/build.sh sanitize -DZELVATRO_WERROR=ON -DZELVATRO_SANITIZE=ON -DZELVATRO_TESTS=ON -DZELVATRO_BENCH=OFF
export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
(cd build/sanitize && ctest --output-on-failure --timeout 600 -j "$jobs")
