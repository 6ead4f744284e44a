#!/usr/bin/env bash
# Builds the web version and runs the browser tests in Debian's headless
# Chromium against the native program in build/release (scripts/test.sh
# builds it first).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/web.sh
cd tests/web
# The driver exactly as locked.
npm ci --no-audit --no-fund --loglevel=error
node --test --test-concurrency=1
