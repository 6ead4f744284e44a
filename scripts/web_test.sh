#!/usr/bin/env bash
# Builds the web version and runs the browser tests in Debian's headless
# Chromium against the native program in build/release (built here when
# missing; scripts/test.sh has built it already).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/web.sh
[ -x build/release/zelvatro ] || TARGET=zelvatro scripts/build.sh release
cd tests/web
# The driver exactly as locked.
npm ci --no-audit --no-fund --loglevel=error
node --test --test-concurrency=1
