#!/usr/bin/env bash
# Clang's thread-safety analysis over every source that uses the lock annotations of
# foundation/thread_annotations.h (the build's compiler, g++, does not check them). A header
# that uses them is checked through its own source file.
#   tools/check_thread_safety.sh [CLANGXX]
set -euo pipefail
cd "$(dirname "$0")/.."
clangxx=${1:-clang++}
sources=$(grep -lE 'ZOLM_(GUARDED_BY|REQUIRES|EXCLUDES)|TMutexLock' -- */*.cpp */*.h |
  grep -v '^foundation/thread_annotations.h$' | sed 's/\.h$/.cpp/' | sort -u)
status=0
for f in $sources; do
  [ -f "$f" ] || { echo "$f: missing (its header uses the lock annotations)"; status=1; continue; }
  echo "thread-safety: $f"
  "$clangxx" -std=c++20 -fsyntax-only -Wthread-safety -Werror=thread-safety -I. \
    -I/usr/include/nlohmann "$f" || status=1
done
exit $status
