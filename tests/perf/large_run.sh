#!/usr/bin/env bash
# Runs ZOLmEval on 1,000,000 options x 60 attributes and reports wall time
# and peak memory of each run. Not part of the test suite.
#
#   tests/perf/large_run.sh [ZOLmEval] [OPTIONS]
#
# ZOLmEval defaults to build/release/ZOLmEval (./build.sh example builds it).
# The generated files (about 130 MB each) go to a temporary folder that is
# removed afterwards.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exe=$(realpath "${1:-$here/../../build/release/ZOLmEval}")
options=${2:-1000000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

measure() {  # measure LABEL ARGS...
  local label=$1; shift
  /usr/bin/time -f "%e %M" -o "$work/time" "$exe" "$@" >/dev/null
  awk -v l="$label" '{printf "%-44s %7.2f s %8.1f MB\n", l, $1, $2 / 1024}' "$work/time"
}

python3 "$here/gen_large.py" "$work/t" "$options"
python3 "$here/gen_large.py" "$work/n" "$options" --normal
ls -l "$work"/t/large.tab "$work"/n/large.tab | awk '{print $5, $9}'

cd "$work"
measure "load + evaluate, transposed tab" t/large.zlm -ot t/large.tab
measure "load + evaluate, normal tab" n/large.zlm n/large.tab
measure "transposed tab in, transposed tab out" t/large.zlm -ot t/large.tab t/out.tab
measure "normal tab in, normal CSV out, text" n/large.zlm n/large.tab -vt n/out.csv
measure "transposed in, two outputs (tab, CSV)" t/large.zlm -ot t/large.tab t/o1.tab -on t/o2.csv
ls -l t/out.tab n/out.csv | awk '{print $5, $9}'
