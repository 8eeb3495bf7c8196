#!/bin/bash
# zemra_start.sh [bin-dir]: the start of ZEMRA with no work (its usage
# line) against `true`: 21 rounds of 40 runs of each, taken in turn so
# that the machine's drift falls on both; prints the median time per run
# and the ratio (target: within 2 times `true`).  The output of a batch
# goes to files opened once for it: a file truncated after each run would
# charge the program that wrote into it with the file system's flush.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BIN=${1:-$ROOT/build/bin}
BIN=$(cd "$BIN" && pwd)  # the script changes directory
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"
TRUE=$(type -P true)  # the program, not the shell builtin
ROUNDS=21
RUNS=40

# per_run: the mean wall time of one run of the command, in microseconds.
per_run() {
  local t0 t1
  t0=$(date +%s%N)
  for _ in $(seq $RUNS); do "$@" || true; done > out.txt 2> err.txt
  t1=$(date +%s%N)
  echo $(((t1 - t0) / RUNS / 1000))
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

"$BIN/ZEMRA" -h > out.txt 2> err.txt || true
grep -q 'Usage: ZEMRA' err.txt out.txt || { cat err.txt >&2; exit 1; }
per_run "$BIN/ZEMRA" -h > /dev/null  # warm-up
for _ in $(seq $ROUNDS); do
  per_run "$BIN/ZEMRA" -h >> zemra.times
  per_run "$TRUE" >> true.times
done
ours=$(median < zemra.times)
theirs=$(median < true.times)
echo "ZEMRA start $ours us, true $theirs us, ratio $(awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "%.2f", a / b }')"
