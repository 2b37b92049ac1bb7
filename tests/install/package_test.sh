#!/usr/bin/env bash
# Builds the Debian package from the build folder and checks it without installing it: its
# control data (name, version, dependencies), its files, and the programs and the Python
# package run from the unpacked tree.
#   package_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

version=$(sed -n 's/^project(ZOLmEval VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")
(cd "$work" && cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >/dev/null)
deb=$(ls "$work"/out/zolm_"$version"_*.deb)
[ -f "$deb" ] || fail "no package zolm_${version}_*.deb"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = zolm ] || fail "package name $(field Package)"
[ "$(field Version)" = "$version" ] || fail "version $(field Version), expected $version"
depends=$(field Depends)
for need in libgvc6 libcgraph6 python3-numpy python3-pandas "python3 (>= 3"; do
  case "$depends" in *"$need"*) ;; *) fail "Depends lacks $need: $depends" ;; esac
done
case "$(field Suggests)" in *python3-dask*) ;; *) fail "Suggests lacks python3-dask" ;; esac
[ -n "$(field Description)" ] || fail "no description"

files=$(dpkg-deb -c "$deb" | awk '{print $6}')
for want in ./usr/bin/ZOLmEval ./usr/bin/zolm ./usr/share/man/man1/zolm.1 \
            ./usr/share/man/man1/ZOLmEval.1 ./usr/lib/python3/dist-packages/zolm/__init__.py \
            ./usr/share/doc/zolm/README.md ./usr/share/bash-completion/completions/zolm; do
  grep -qxF "$want" <<<"$files" || fail "package lacks $want"
done
grep -q '^\./usr/lib/python3/dist-packages/zolm/_zolm.*\.so$' <<<"$files" || fail "package lacks the extension"
if grep -q -e '/build/' -e '/tests/' <<<"$files"; then fail "package holds build or test files"; fi

dpkg-deb -x "$deb" "$work/root"
cp "$source/examples/supplier.zlm" "$source/examples/suppliers.tab" "$work/"
cd "$work"
"$work/root/usr/bin/ZOLmEval" supplier.zlm suppliers.tab -tab unpacked.tab
"$build/ZOLmEval" supplier.zlm suppliers.tab -tab built.tab
cmp -s unpacked.tab built.tab || fail "the packaged ZOLmEval evaluates differently"
"$work/root/usr/bin/zolm" check supplier.zlm >/dev/null || [ $? -eq 3 ] || fail "packaged zolm fails"
env -i PATH=/usr/bin:/bin HOME="$work" PYTHONDONTWRITEBYTECODE=1 \
  PYTHONPATH="$work/root/usr/lib/python3/dist-packages" /usr/bin/python3 -c \
  "import zolm; assert zolm.__version__ == '$version'; zolm.Model.load('supplier.zlm')"
echo "package $(basename "$deb") is complete"
