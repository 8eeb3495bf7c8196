#!/bin/bash
# scriva.sh [bin-dir]: SCRIVA against GNU ed on a file whose lines, read and
# then all substituted, fill the 32767-byte line store (248 lines of 60
# characters: 248 x 66 bytes read, as much again for the new lines).  Each
# run repeats a cycle 100 times in one session: read the file (e), and
# optionally g/e/s//E/g over every line and a write (w).  Median of 5 runs;
# the written files are compared byte for byte.  ed is only needed here:
# apt-get install ed.
set -eu
BIN=${1:-$(cd "$(dirname "$0")/.." && pwd)/build/bin}
BIN=$(cd "$BIN" && pwd)  # the script changes directory
DIR=$(mktemp -d /tmp/scriva-bench.XXXXXX)
trap 'rm -rf "$DIR"' EXIT
export LC_ALL=C
CYCLES=100
command -v ed >/dev/null || { echo "GNU ed is not installed (apt-get install ed)" >&2; exit 1; }

cd "$DIR"
perl -e '
  my @w = qw(alpha bravo charlie delta echo foxtrot golf hotel india juliet
             kilo lima mike november oscar papa quebec romeo sierra tango);
  srand(7);
  for my $i (1 .. 248) {
    my $l = "";
    $l .= $w[int(rand(@w))] . " " while length $l < 60;
    print substr($l, 0, 60), "\r\n";
  }' > src

# script name cycle: the cycle repeated CYCLES times, then q; the same
# with CR LF for SCRIVA.
script() {
  local name=$1 cycle=$2
  for _ in $(seq $CYCLES); do printf "$cycle"; done > "$name.ed"
  printf 'q\n' >> "$name.ed"
  sed 's/$/\r/' "$name.ed" > "$name.scr"
}
script read 'e src\n'
script write 'e src\nw out\n'
script global 'e src\ng/e/s//E/g\nw out\n'

# median5 cmd...: the median wall time of 5 runs in milliseconds.
median5() {
  for _ in 1 2 3 4 5; do
    local t0 t1
    t0=$(date +%s%N)
    "$@" > /dev/null 2> err
    t1=$(date +%s%N)
    if [ -s err ]; then echo "unexpected diagnostics from $1:" >&2; cat err >&2; exit 1; fi
    echo $(( (t1 - t0) / 1000 ))
  done | sort -n | sed -n 3p | awk '{ printf "%.1f\n", $1 / 1000 }'
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "inf" }'; }

declare -A ours theirs
for s in read write global; do
  ours[$s]=$(median5 sh -c "\"$BIN/SCRIVA\" < $s.scr")
  cp out out.scriva 2>/dev/null || true
  theirs[$s]=$(median5 sh -c "ed -s < $s.ed")
  if [ "$s" != read ]; then
    cmp -s out out.scriva && same=same || same=DIFFERENT
  else
    same=-
  fi
  echo "$s x$CYCLES: SCRIVA ${ours[$s]} ms, ed ${theirs[$s]} ms, ratio $(ratio "${ours[$s]}" "${theirs[$s]}"), output $same"
done
# The phases on their own: write = (read+write) - read, global = all - (read+write).
for p in "read read -" "write write read" "global global write"; do
  set -- $p
  a=${ours[$2]} b=${theirs[$2]}
  if [ "$3" != - ]; then
    a=$(awk -v x="$a" -v y="${ours[$3]}" 'BEGIN { printf "%.1f", x - y }')
    b=$(awk -v x="$b" -v y="${theirs[$3]}" 'BEGIN { printf "%.1f", x - y }')
  fi
  echo "phase $1 per cycle: SCRIVA $(awk -v x="$a" -v n=$CYCLES 'BEGIN { printf "%.3f", x / n }') ms, ed $(awk -v x="$b" -v n=$CYCLES 'BEGIN { printf "%.3f", x / n }') ms, ratio $(ratio "$a" "$b")"
done
