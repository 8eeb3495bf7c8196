#!/bin/bash
# trova.sh [bin-dir]: the pathological a*a*a*a*a*a*a*a*b on 1,000 lines of
# 190 a's, TROVA against grep -E, median of 5 runs each; the outputs are
# compared too.  (TROVA on 100 MB against grep is in filters.sh.)
set -eu
BIN=${1:-$(cd "$(dirname "$0")/.." && pwd)/build/bin}
DIR=$(mktemp -d /tmp/trova-bench.XXXXXX)
trap 'rm -rf "$DIR"' EXIT
export LC_ALL=C
IN=$DIR/in
perl -e 'print "a" x 190, "\r\n" for 1 .. 1000' > "$IN"

# median5 out cmd...: the median wall time of 5 runs on IN, in seconds.
median5() {
  local out=$1
  shift
  for _ in 1 2 3 4 5; do
    local t0 t1
    t0=$(date +%s%N)
    "$@" < "$IN" > "$out" || true
    t1=$(date +%s%N)
    echo $(( (t1 - t0) / 1000000 ))
  done | sort -n | sed -n 3p | awk '{ printf "%.3f\n", $1 / 1000 }'
}

pat='a*a*a*a*a*a*a*a*b'
ours=$(median5 "$DIR/ours" "$BIN/TROVA" "$pat")
theirs=$(median5 "$DIR/theirs" grep -E -e "$pat")
same=same
cmp -s "$DIR/ours" "$DIR/theirs" || same=DIFFERENT
echo "pathological: TROVA '$pat' $ours s, grep -E $theirs s, output $same"
