#!/usr/bin/env bash
# Checks that every C++ source and header of the tree is formatted as .clang-format says.
# Prints the files that are not and the command that formats them; exit 1 if any.
#
#   tools/check_format.sh [CLANG_FORMAT]
set -euo pipefail
cd "$(dirname "$0")/.."
clang_format=${1:-clang-format}
if git rev-parse --git-dir >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
else
  mapfile -t files < <(find . -path ./build -prune -o \( -name '*.cpp' -o -name '*.h' \) -print)
fi
# One run over every file; each misplaced piece is reported as "FILE:LINE:COLUMN: error: ...".
status=0
report=$("$clang_format" --dry-run -Werror "${files[@]}" 2>&1 >/dev/null) || status=$?
mapfile -t bad < <(printf '%s\n' "$report" | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error:.*/\1/p' | sort -u)
if [ ${#bad[@]} -gt 0 ]; then
  printf '%s: not formatted\n' "${bad[@]}" >&2
  echo "Format them with: $clang_format -i ${bad[*]}" >&2
  exit 1
fi
if [ "$status" != 0 ]; then  # clang-format failed for another reason
  printf '%s\n' "$report" >&2
  exit 1
fi
echo "${#files[@]} files formatted"
