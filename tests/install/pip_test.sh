#!/usr/bin/env bash
# `pip install` of the source tree into a fresh virtual environment that uses the system's
# numpy and pandas, with nothing downloaded; then the Python tests run against the installed
# package from another folder.
#   pip_test.sh BUILD_DIR SOURCE_DIR ZOLMEVAL
# The build reuses BUILD_DIR (ZOLM_CMAKE_BUILD_DIR), so the test does not compile the library a
# second time; `pip install .` alone builds in build/pip.
set -euo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
zolmeval=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

/usr/bin/python3 -m venv --system-site-packages "$work/venv"
# pip builds inside the source tree; its scratch folders go to the test's own folder.
copy=$work/src
mkdir "$copy"
(cd "$source" && tar --exclude=./build --exclude=./.git -cf - .) | (cd "$copy" && tar -xf -)
ZOLM_CMAKE_BUILD_DIR="$build" PIP_NO_INDEX=1 PIP_DISABLE_PIP_VERSION_CHECK=1 \
  "$work/venv/bin/pip" install --quiet --no-build-isolation "$copy" \
  || fail "pip install failed"

version=$(sed -n 's/^project(ZOLmEval VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")
cd "$work"
env -u PYTHONPATH "$work/venv/bin/python" -c "
import sys, zolm
assert zolm.__file__.startswith('$work/venv/'), zolm.__file__
assert zolm.__version__ == '$version', zolm.__version__
" || fail "the installed package is not the one imported"
env -u PYTHONPATH PYTHONDONTWRITEBYTECODE=1 ZOLMEVAL="$zolmeval" ZOLM_EXAMPLES="$source/examples" \
  "$work/venv/bin/python" -m pytest -q -p no:cacheprovider -m "not dask" "$copy/python/tests"
