#!/usr/bin/env bash
# Builds the web version and runs the browser tests against the native
# program in build/release (built here when missing; scripts/test.sh has
# built it already): every check in Debian's headless Chromium, the main ones
# also in Firefox ESR and in WebKitGTK under a private Xvfb
# (tests/web/engines.test.mjs; ZELVATRO_ENGINES chooses the engines).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/web.sh
[ -x build/release/zelvatro ] || TARGET=zelvatro scripts/build.sh release
cd tests/web
# The driver exactly as locked.
npm ci --no-audit --no-fund --loglevel=error
node --test --test-concurrency=1
