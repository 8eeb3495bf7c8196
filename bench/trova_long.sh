#!/bin/bash
# trova_long.sh [bin-dir]: trova, the lower-case name that takes every line
# whole, against GNU grep on lines of 1 MiB: 100 MB side by side (median
# of 5, the outputs compared byte for byte, written to a file), then trova
# at 1, 10 and 100 MB to show the cost in proportion to the input.
set -eu
BIN=${1:-$(cd "$(dirname "$0")/.." && pwd)/build/bin}
BIN=$(cd "$BIN" && pwd)
DIR=$(mktemp -d /tmp/trova-long.XXXXXX)
trap 'rm -rf "$DIR"' EXIT
export LC_ALL=C
cd "$DIR"

# corpus LINES NAME: lines of 1 MiB of random words; every tenth holds
# "needle" half-way along.
corpus() {
  perl -e 'srand(2); for my $i (1 .. $ARGV[0]) {
             my $l = ""; $l .= join("", map { chr(97 + int(rand(26))) } 1 .. 63) . " " for 1 .. 16384;
             substr($l, 500000, 6) = "needle" if $i % 10 == 0; print "$l\n" }' "$1" > "$2"
}

# The rows: trova's pattern and grep's arguments for the same lines.
rows=("needle|needle" "zq|zq" "~needle|-v needle" "ne?dle|ne.dle" "[xyz]q[xyz]|[xyz]q[xyz]")

# seconds CMD...: the wall time of one run, output to the file got.
seconds() {
  local t0 t1
  t0=$(date +%s%N)
  "$@" > got || [ $? -eq 1 ]
  t1=$(date +%s%N)
  awk -v d=$((t1 - t0)) 'BEGIN { printf "%.3f", d / 1e9 }'
}

# median N CMD...: the median of N runs; the last output stays in got.
median() {
  local n=$1 i
  shift
  for ((i = 0; i < n; i++)); do seconds "$@"; echo; done | sort -n | sed -n "$(( (n + 1) / 2 ))p"
}

corpus 100 f100
echo "side by side: 100 lines of 1 MiB, median of 5"
for r in "${rows[@]}"; do
  pat=${r%%|*}
  read -r -a gargs <<< "${r#*|}"
  g=$(median 5 grep "${gargs[@]}" f100)
  mv got want
  t=$(median 5 "$BIN/trova" "$pat" f100)
  cmp -s got want && same=same || same=DIFFERENT
  echo "$pat: trova $t s, grep $g s, ratio $(awk -v a="$t" -v b="$g" 'BEGIN { printf "%.2f", a / b }'), output $same"
done

echo "trova alone at 1, 10 and 100 MB (median of 3), and per MB"
for r in "${rows[@]}"; do
  pat=${r%%|*}
  line="$pat:"
  for n in 1 10 100; do
    corpus $n f
    t=$(median 3 "$BIN/trova" "$pat" f)
    line="$line  $n MB $t s ($(awk -v t="$t" -v m="$n" 'BEGIN { printf "%.4f", t / m }') s/MB)"
  done
  echo "$line"
done
