#!/usr/bin/env bash
# Clang's thread-safety analysis over every source that uses the lock annotations of
# foundation/thread_annotations.h (the build's compiler, g++, does not check them). A header
# that uses them is checked through its own source file. The Python module's parts that take a
# model's lock (TModelLock) are checked too, with the Python headers (skipped, with a note,
# where the Python development files are not installed); they are checked as one unit, as the
# extension is compiled, so that the Python headers are read once. With FOLDER, only the
# sources of that folder.
#   tools/check_thread_safety.sh [CLANGXX [FOLDER]]
set -euo pipefail
cd "$(dirname "$0")/.."
clangxx=${1:-clang++}
folder=${2:-}
sources=$( (grep -lE 'ZOLM_(GUARDED_BY|REQUIRES|EXCLUDES)|TMutexLock' -- */*.cpp */*.h
  grep -l 'TModelLock' -- python/*.cpp) |
  grep -v '^foundation/thread_annotations.h$' | sed 's/\.h$/.cpp/' | sort -u |
  grep "^${folder:+$folder/}" || true)
# The Python the extension is built for (python/CMakeLists.txt): the system's, where installed.
python=python3
[ -x /usr/bin/python3 ] && python=/usr/bin/python3
python_include=$("$python" -c 'import sysconfig; print(sysconfig.get_paths()["include"])' 2>/dev/null || true)
check() {  # check FILE [clang args...]
  local f=$1
  shift
  "$clangxx" -std=c++20 -fsyntax-only -Wthread-safety -Werror=thread-safety -I. \
    -I/usr/include/nlohmann "$@" "$f"
}
[ -n "$sources" ] || echo "thread-safety: no annotated sources${folder:+ in $folder/}"
status=0
bindings=()
for f in $sources; do
  [ -f "$f" ] || { echo "$f: missing (its header uses the lock annotations)"; status=1; continue; }
  if grep -q '<pybind11/\|"python/bindings.h"' "$f"; then
    bindings+=("$f")
    continue
  fi
  extra=()
  case $f in
    *_test.cpp) extra+=(-DZOLM_EXAMPLES='"examples"' -DZOLM_TEST_DATA='"tests/data"') ;;
  esac
  echo "thread-safety: $f"
  check "$f" "${extra[@]}" || status=1
done
if [ ${#bindings[@]} -gt 0 ]; then
  if [ ! -f "$python_include/Python.h" ]; then
    echo "thread-safety: ${bindings[*]} skipped (no Python development files)"
  else
    echo "thread-safety: ${bindings[*]}"
    unit=$(mktemp --suffix=.cpp)
    trap 'rm -f "$unit"' EXIT
    printf '#include "%s"\n' "${bindings[@]}" >"$unit"
    check "$unit" -isystem "$python_include" || status=1
  fi
fi
exit $status
