#!/bin/bash
# zemra.sh [bin-dir]: a whole ZEMRA run (-O -L: load, object module,
# listing) on the shipped table against `true`, 50 runs of each; prints
# the time per run and the ratio (target: within 3 times `true`).  The
# listing goes to a file, as a user keeps it: on a character device such as
# /dev/null the runtime writes it unbuffered, a byte at a time.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BIN=${1:-$ROOT/build/bin}
BIN=$(cd "$BIN" && pwd)  # the script changes directory
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
if [ -f "$ROOT/tables/80X86.MIT" ]; then
  cp "$ROOT/tables/80X86.MIT" "$WORK/80X86.MIT"
else
  cp "$ROOT/tests/fixtures/zemra/pages.mit" "$WORK/80X86.MIT"
fi
cd "$WORK"
TRUE=$(type -P true)  # the program, not the shell builtin
RUNS=50

# per_run: the mean wall time of one run of the command, in milliseconds.
per_run() {
  local t0 t1
  t0=$(date +%s%N)
  for _ in $(seq $RUNS); do "$@" > 80X86.LST 2> err.txt; done
  t1=$(date +%s%N)
  awk -v ns=$((t1 - t0)) -v n=$RUNS 'BEGIN { printf "%.3f\n", ns / n / 1e6 }'
}

"$BIN/ZEMRA" -O -L > 80X86.LST 2> err.txt || { cat err.txt >&2; exit 1; }
per_run "$BIN/ZEMRA" -O -L > /dev/null   # warm-up
ours=$(per_run "$BIN/ZEMRA" -O -L)
theirs=$(per_run "$TRUE")
echo "ZEMRA -O -L $ours ms, true $theirs ms, ratio $(awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "%.1f", a / b }')"
