#!/usr/bin/env bash
# End-to-end benchmark of ZOLmEval on generated workloads (gen_workload.py).
#
#   tests/perf/bench_e2e.sh [ZOLmEval]
#
# Environment: SIZES (default "10000 100000 1000000"), REPEAT (runs per
# case, default 3; the fastest wall time is reported with its user+sys time
# and the largest peak memory of the runs), FORMS=1 to also time the other
# file forms at the largest size, ZOLM_THREADS passes through.
#
# For every size: the run `-ot in.tab -all -v1 -noindent out.tab` on a model
# of 60 attributes, the same run on the model without functions (reading and
# writing only), and the ratio of the two wall times. Then, for every size,
# `zolm evaluate m.zlm in.csv -o out.csv` against ZOLmEval on the same file
# (`-ot -csv -vt in.csv -all -noindent out.csv`): one row per option, value
# names, CSV in and out, and the ratio zolm / ZOLmEval (the goal is at most
# 1.3). zolm is taken from beside ZOLmEval. Generated files go to a temporary
# folder that is removed afterwards.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exe=$(realpath "${1:-$here/../../build/release/ZOLmEval}")
zolm=$(dirname "$exe")/zolm
sizes=${SIZES:-"10000 100000 1000000"}
repeat=${REPEAT:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
gen() { python3 "$here/gen_workload.py" "$@"; }

# measure ARGS... -> prints "wall user+sys peakMB" (best wall of REPEAT runs)
measure() {
  local best="" i run=("$exe")
  if [ "${1:-}" = --zolm ]; then shift; run=("$zolm" evaluate); fi
  for ((i = 0; i < repeat; i++)); do
    /usr/bin/time -f "%e %U %S %M" -o "$work/time" "${run[@]}" "$@" >/dev/null
    best+=$(awk '{printf "%.2f %.2f %.1f\n", $1, $2 + $3, $4 / 1024}' "$work/time")$'\n'
  done
  printf '%s' "$best" | sort -n | awk 'NR == 1 {w = $1; c = $2} $3 > m {m = $3}
    END {printf "%.2f %.2f %.1f", w, c, m}'
}

echo "machine: $(nproc) cores, $(lscpu | sed -n 's/^Model name: *//p'), threads ${ZOLM_THREADS:-auto}"
printf '%-34s %9s %9s %9s %9s\n' case "wall s" "cpu s" "peak MB" "ratio"
cd "$work"
for n in $sizes; do
  [ "${ONLY:-}" = evaluate ] && break
  gen m.zlm in.tab --options "$n"
  gen r.zlm /dev/null --options 0 --no-functions
  read -r w c m <<<"$(measure m.zlm -ot in.tab -all -v1 -noindent out.tab)"
  read -r rw rc rm_ <<<"$(measure r.zlm -ot in.tab -all -v1 -noindent out.tab)"
  printf '%-34s %9s %9s %9s %9s\n' "$n options, evaluate" "$w" "$c" "$m" \
    "$(awk -v a="$w" -v b="$rw" 'BEGIN {printf "%.2f", (b > 0 ? a / b : 0)}')"
  printf '%-34s %9s %9s %9s\n' "$n options, read+write only" "$rw" "$rc" "$rm_"
done

if [ "${EVALUATE:-1}" = 1 ]; then
  for n in $sizes; do
    gen m.zlm in.csv --options "$n" --form text --csv
    read -r w c m <<<"$(measure m.zlm -ot -csv -vt in.csv -all -noindent out.csv)"
    read -r zw zc zm <<<"$(measure --zolm m.zlm in.csv -o out.csv)"
    printf '%-34s %9s %9s %9s\n' "$n options, ZOLmEval names CSV" "$w" "$c" "$m"
    printf '%-34s %9s %9s %9s %9s\n' "$n options, zolm evaluate" "$zw" "$zc" "$zm" \
      "$(awk -v a="$zw" -v b="$w" 'BEGIN {printf "%.2f", (b > 0 ? a / b : 0)}')"
  done
fi

if [ "${FORMS:-0}" = 1 ] && [ "${ONLY:-}" != evaluate ]; then
  n=${sizes##* }
  form() {  # form LABEL GEN-ARGS -- RUN-ARGS
    local label=$1; shift
    local g=()
    while [ "$1" != -- ]; do g+=("$1"); shift; done
    shift
    gen f.zlm f.in --options "$n" "${g[@]}"
    read -r w c m <<<"$(measure f.zlm "$@")"
    printf '%-34s %9s %9s %9s\n' "$n $label" "$w" "$c" "$m"
  }
  form "CSV in and out" --csv -- -ot -csv f.in -all -v1 -noindent out.csv
  form "value names" --form text -- -ot -vt f.in -all -noindent out.tab
  form "normal orientation" --normal -- -on f.in -all -v1 -noindent out.tab
  form "indented names" --indent -- -ot -ii f.in -all -v1 out.tab
fi
