#!/usr/bin/env bash
# Lint: shellcheck on every script of scripts/, and clang-format (.clang-format)
# on every C++ file of the tree.
#   scripts/lint.sh
set -euo pipefail
cd "$(dirname "$0")/.."
status=0

shellcheck scripts/*.sh || status=1

mapfile -t sources < <(git ls-files '*.cpp' '*.h')
if ! clang-format --dry-run --Werror "${sources[@]}"; then
  echo "lint: run clang-format -i on the files above" >&2
  status=1
fi

if [ "$status" = 0 ]; then
  echo "lint: shellcheck clean on scripts/, ${#sources[@]} C++ files formatted"
fi
exit "$status"
