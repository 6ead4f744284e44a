#!/usr/bin/env bash
# The program a measuring script measures, brought up to date with this tree
# first: a program left in a build folder by an older checkout would
# otherwise be measured in its place. Prints its absolute path.
#   scripts/measured_program.sh [build/NAME | PATH/TO/zelvatro]   (default build/release)
# A path outside build/ is taken as it is (to measure another program).
#   scripts/measured_program.sh --provenance
# prints the line that says what was measured, when, and how loaded the machine was.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = --provenance ]; then
  rev="$(git rev-parse --short HEAD 2>/dev/null || echo unknown)"
  # bench/README.md itself is what these sections go into.
  git diff --quiet HEAD -- . ':!bench/README.md' 2>/dev/null || rev="$rev with uncommitted changes"
  read -r one five fifteen _ </proc/loadavg
  echo "Measured at commit $rev on $(date -u '+%Y-%m-%d %H:%M') UTC, $(nproc) cores, load average $one $five $fifteen (1, 5, 15 min)."
  exit 0
fi
target="${1:-build/release}"
case "$target" in
  build/*/zelvatro) target="${target%/zelvatro}" ;;
esac
case "$target" in
  build/*)
    TARGET=zelvatro scripts/build.sh "${target#build/}" >&2
    echo "$PWD/$target/zelvatro"
    ;;
  *)
    [ -d "$target" ] && target="$target/zelvatro"
    [ -x "$target" ] || { echo "measured_program: no program $target" >&2; exit 1; }
    echo "$(cd "$(dirname "$target")" && pwd)/$(basename "$target")"
    ;;
esac
