#!/bin/sh
# Stress of ZOLmEval's output files: runs killed (SIGKILL, SIGTERM, SIGINT,
# SIGHUP) at random moments of large writes, two runs writing one output at
# once, and a full small file system. After every run the target must hold
# exactly the old or the new content, and after every catchable signal no
# temporary file may be left.
#
# Usage: tests/stress/output_stress.sh [ZOLmEval] [rounds]
# (default: build/release/ZOLmEval, 40 rounds). Not part of ctest: it takes
# a minute or two and the file-system part needs root (mount -t tmpfs).
set -u
here=$(cd "$(dirname "$0")/../.." && pwd)
exe=${1:-$here/build/release/ZOLmEval}
rounds=${2:-40}
case $exe in /*) ;; *) exe=$(pwd)/$exe ;; esac
[ -x "$exe" ] || { echo "no executable: $exe" >&2; exit 2; }

work=$(mktemp -d)
mnt=
cleanup() {
  [ -n "$mnt" ] && umount "$mnt" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work" || exit 2
cp "$here/tests/data/e2e/car.zlm" .

# An input of the car model with $1 options; $2 shifts the values, so two
# inputs give two different tables.
input() {
  awk -v n="$1" -v s="$2" 'BEGIN {
    for (o = 0; o < n; o++) printf "\tOption%d", o; printf "\r\n";
    printf "Price"; for (o = 0; o < n; o++) printf "\t%d", (o + s) % 3 + 1; printf "\r\n";
    printf "Seats"; for (o = 0; o < n; o++) printf "\t%d", (o + s) % 2 + 1; printf "\r\n";
    printf "Trunk"; for (o = 0; o < n; o++) printf "\t%d", int((o + s) / 2) % 2 + 1; printf "\r\n" }'
}

options=${STRESS_OPTIONS:-400000}
input "$options" 0 > a.tab
input "$options" 1 > b.tab
"$exe" car.zlm a.tab new_a.tab || exit 2
t0=$(date +%s%N)
"$exe" car.zlm b.tab new_b.tab new_b.tab || exit 2
# Signals come at random moments over the whole of such a run (in ms).
span=$(( ($(date +%s%N) - t0) / 1000000 ))
sum_a=$(cksum < new_a.tab)
sum_b=$(cksum < new_b.tab)
echo "table size: $(wc -c < new_a.tab) bytes ($options options); a run writing it twice takes $span ms"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Old or new, never a mix.
check_content() {  # what
  s=$(cksum < out.tab)
  [ "$s" = "$sum_a" ] || [ "$s" = "$sum_b" ] || fail "$1: out.tab is neither table"
}
temps() { find . -maxdepth 1 -name '.zt*' | wc -l; }

# ---- Signals at random moments ----
for sig in KILL TERM INT HUP; do
  left=0; killed=0; finished=0
  i=0
  while [ $i -lt "$rounds" ]; do
    i=$((i + 1))
    cp new_a.tab out.tab
    # The table of b, twice over (the second write replaces the first).
    # A shell starts background commands with SIGINT ignored; the run gets
    # the default action back, as from a terminal.
    env --default-signal=INT "$exe" car.zlm b.tab out.tab out.tab 2>/dev/null &
    pid=$!
    sleep "$(awk -v r=$i -v m="$span" 'BEGIN { srand(r * 7919); printf "%.3f", rand() * m / 1000 }')"
    kill -s "$sig" $pid 2>/dev/null
    wait $pid 2>/dev/null
    rc=$?
    if [ $rc -gt 128 ]; then killed=$((killed + 1)); else finished=$((finished + 1)); fi
    check_content "SIG$sig round $i"
    n=$(temps)
    if [ "$n" -gt 0 ]; then
      left=$((left + 1))
      [ "$sig" != KILL ] && fail "SIG$sig round $i: $n temporary file(s) left"
      rm -f ./.zt*
    fi
  done
  echo "SIG$sig: $rounds runs, $killed ended by the signal, $finished finished first, $left left a temporary file"
done

# ---- Two runs writing one output at once ----
i=0; got_a=0; got_b=0
while [ $i -lt "$rounds" ]; do
  i=$((i + 1))
  echo previous > out.tab
  "$exe" car.zlm a.tab out.tab 2>err1 & p1=$!
  "$exe" car.zlm b.tab out.tab 2>err2 & p2=$!
  wait $p1; r1=$?
  wait $p2; r2=$?
  [ $r1 -eq 0 ] && [ $r2 -eq 0 ] || fail "concurrent round $i: exit codes $r1 $r2: $(cat err1 err2)"
  check_content "concurrent round $i"
  [ "$(cksum < out.tab)" = "$sum_a" ] && got_a=$((got_a + 1)) || got_b=$((got_b + 1))
  [ "$(temps)" -eq 0 ] || fail "concurrent round $i: temporary file left"
done
echo "concurrent: $rounds rounds, last writer a $got_a times, b $got_b times"

# ---- A full small file system ----
if [ "$(id -u)" -eq 0 ] && mkdir small && mount -t tmpfs -o size=1m tmpfs small 2>/dev/null; then
  mnt=$work/small
  printf 'previous\r\n' > small/out.tab
  "$exe" car.zlm a.tab small/out.tab 2>err; rc=$?
  [ $rc -eq 1 ] || fail "full file system: exit code $rc"
  grep -q '^Error: Cannot create file ".*/small/out.tab". No space left on device$' err ||
    fail "full file system: message $(cat err)"
  [ "$(cat small/out.tab)" = "$(printf 'previous\r\n')" ] || fail "full file system: target changed"
  [ "$(find small -name '.zt*' | wc -l)" -eq 0 ] || fail "full file system: temporary file left"
  echo "full file system: $(cat err)"
  # What fits is still written.
  input 1000 0 > small_in.tab
  "$exe" car.zlm small_in.tab small/out.tab || fail "full file system: a small table failed"
  umount small && mnt=
else
  echo "full file system: skipped (needs root and a tmpfs mount)"
fi

if [ $failures -eq 0 ]; then echo "all checks passed"; else echo "$failures check(s) failed"; fi
[ $failures -eq 0 ]
