#!/usr/bin/env bash
# Installs the build into a fresh prefix and uses what was installed from another folder, with
# the build folder nowhere on PATH or PYTHONPATH: the programs on the bundled example, the
# manual pages, the completion, the documents, and `import zolm` in the system's Python, all
# giving what the build gives.
#   install_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
cp "$source/examples/supplier.zlm" "$source/examples/suppliers.tab" "$work/"
cd "$work"
export PATH="$prefix/bin:/usr/bin:/bin"

[ -x "$prefix/bin/ZOLmEval" ] && [ -x "$prefix/bin/zolm" ] || fail "programs not installed"
[ "$(command -v zolm)" = "$prefix/bin/zolm" ] || fail "zolm is not the installed one"
ZOLmEval supplier.zlm suppliers.tab -tab installed.tab
"$build/ZOLmEval" supplier.zlm suppliers.tab -tab built.tab
cmp -s installed.tab built.tab || fail "installed ZOLmEval evaluates differently"
zolm info supplier.zlm > installed_info.txt
"$build/zolm" info supplier.zlm > built_info.txt
cmp -s installed_info.txt built_info.txt || fail "installed zolm differs"

for page in ZOLmEval zolm; do
  f=$prefix/share/man/man1/$page.1
  [ -s "$f" ] || fail "no manual page $f"
  grep -q "$page" "$f" || fail "$f does not name $page"
done
[ -s "$prefix/share/doc/zolm/README.md" ] || fail "README not installed"
[ -s "$prefix/share/doc/zolm/docs/zolm.md" ] || fail "user documents not installed"
completion=$prefix/share/bash-completion/completions/zolm
[ -s "$completion" ] || fail "completion not installed"
words=$(bash -c "source '$completion'; COMP_WORDS=(zolm ch); COMP_CWORD=1; _zolm; echo \"\${COMPREPLY[*]}\"")
[ "$words" = "check chart" ] || [ "$words" = "chart check" ] || fail "completion of 'zolm ch' gave: $words"

# Nothing installed that is text names the build folder.
if grep -rIl -- "$build" "$prefix" >/dev/null; then
  fail "installed files refer to the build folder: $(grep -rIl -- "$build" "$prefix")"
fi

pkg=$prefix/lib/python3/dist-packages
[ -f "$pkg/zolm/__init__.py" ] || fail "Python package not installed in $pkg"
version=$(sed -n 's/^project(ZOLmEval VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")
env -i PATH=/usr/bin:/bin HOME="$work" PYTHONPATH="$pkg" PYTHONDONTWRITEBYTECODE=1 \
  /usr/bin/python3 - "$pkg" "$version" <<'PY' > python.tab
import sys
import zolm
assert zolm.__file__.startswith(sys.argv[1]), zolm.__file__
assert zolm.__version__ == sys.argv[2], zolm.__version__
model = zolm.Model.load("supplier.zlm")
print(model.evaluate(model.read_options("suppliers.tab")).to_csv(sep="\t"))
PY
env PYTHONPATH="$build/python" PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 - <<'PY' > python_built.tab
import zolm
model = zolm.Model.load("supplier.zlm")
print(model.evaluate(model.read_options("suppliers.tab")).to_csv(sep="\t"))
PY
cmp -s python.tab python_built.tab || fail "installed Python package evaluates differently"
echo "installed tree works"
