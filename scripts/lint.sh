#!/usr/bin/env bash
# Lint: shellcheck on every script of scripts/, and clang-format (.clang-format)
# on the C++ files listed in scripts/formatted_files.txt, the ones already in
# that form. The tree is not reformatted as a whole yet; a file joins the list
# once `clang-format -i FILE` leaves it as it should be.
#   scripts/lint.sh
set -euo pipefail
cd "$(dirname "$0")/.."
status=0

shellcheck scripts/*.sh || status=1

mapfile -t formatted < <(grep -v '^#' scripts/formatted_files.txt | sed '/^$/d')
missing=()
present=()
for f in "${formatted[@]}"; do
  if [ -f "$f" ]; then present+=("$f"); else missing+=("$f"); fi
done
if [ "${#missing[@]}" -gt 0 ]; then
  echo "lint: scripts/formatted_files.txt names files that do not exist: ${missing[*]}" >&2
  status=1
fi
if [ "${#present[@]}" -gt 0 ] && ! clang-format --dry-run --Werror "${present[@]}"; then
  echo "lint: the files above are listed in scripts/formatted_files.txt: run clang-format -i on them" >&2
  status=1
fi

if [ "$status" = 0 ]; then
  echo "lint: shellcheck clean on scripts/, ${#present[@]} C++ files formatted"
fi
exit "$status"
