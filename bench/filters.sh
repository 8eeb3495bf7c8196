#!/bin/bash
# filters.sh [bin-dir]: the filters on 100 MB of CR LF text against the
# host's own tools: TROVA against grep (rare and common literals, a class,
# rare and common closures, a tilde, an anchor, and closures that make a
# backtracker explode, on lines of their own), BLANCO against expand, VEXA
# against cat; file to file, into a pipe and into /dev/null; then the
# memory TROVA takes, its automaton's table included.  The input is a
# regular file in a private directory; blanco and vexa read an LF copy.
# Median of 5 runs each, taking turns, and the ratio; the outputs are
# compared too.
set -eu
BIN=${1:-$(cd "$(dirname "$0")/.." && pwd)/build/bin}
DIR=$(mktemp -d /tmp/cache-bench.XXXXXX)
trap 'rm -rf "$DIR"' EXIT
export LC_ALL=C
SIZE=$((100 * 1024 * 1024))
IN=$DIR/in

perl -e '
  my $size = shift; my $n = 0; my $i = 0; my $buf = "";
  my @w = qw(alpha bravo charlie delta echo foxtrot golf hotel india juliet
             kilo lima mike november oscar papa quebec romeo sierra tango
             uniform victor whiskey xray yankee zulu);
  srand(3);
  while ($n < $size) {
    my $line = "";
    my $words = 3 + int(rand(10));
    for (1 .. $words) { $line .= $w[int(rand(@w))] . (rand() < 0.2 ? "\t" : " "); }
    $line .= int(rand(1000000)) . ($i % 5000 == 0 ? " zebra" : "") . "\r\n";
    $buf .= $line; $n += length $line; $i++;
    if (length $buf > 65536) { print $buf; $buf = ""; }
  }
  print $buf;' "$SIZE" > "$IN"

# timed out cmd...: the wall time of one run, in microseconds.  The
# output goes to out, or to $SINK when that is set (the outputs are then
# compared from one more run of each, into out).
timed() {
  local out=$1
  shift
  local t0 t1
  t0=$(date +%s%N)
  "$@" < "$IN" > "${SINK:-$out}" || true
  t1=$(date +%s%N)
  echo $(( (t1 - t0) / 1000 ))
}

# median: the median of the numbers on standard input, in seconds.
median() { sort -n | sed -n 3p | awk '{ printf "%.4f", $1 / 1000000 }'; }

# row name ours-cmd -- theirs-cmd: one line of the table.  The two take
# turns, 5 runs each, so that both meet the same load on the machine.
row() {
  local name=$1
  shift
  local ours=() theirs=()
  while [ "$1" != "--" ]; do ours+=("$1"); shift; done
  shift
  theirs=("$@")
  local a b same=same ta=() tb=()
  for _ in 1 2 3 4 5; do
    ta+=("$(timed "$DIR/ours" "${ours[@]}")")
    tb+=("$(timed "$DIR/theirs" "${theirs[@]}")")
  done
  if [ -n "${SINK:-}" ]; then
    "${ours[@]}" < "$IN" > "$DIR/ours" || true
    "${theirs[@]}" < "$IN" > "$DIR/theirs" || true
  fi
  a=$(printf '%s\n' "${ta[@]}" | median)
  b=$(printf '%s\n' "${tb[@]}" | median)
  case $name in
    VEXA* | vexa*) "$BIN/VEXA" key < "$DIR/ours" | cmp -s - "$IN" && same="round trip" || same=differs ;;
    "TROVA > null") cmp -s "$DIR/ours" "$DIR/file" || same=differs ;;
    *) cmp -s "$DIR/ours" "$DIR/theirs" || same=differs ;;
  esac
  printf '%-16s %8s s %8s s %6s   %s\n' "$name" "$a" "$b" \
    "$(awk -v a="$a" -v b="$b" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }')" "$same"
}

printf '%-16s %10s %10s %6s   %s\n' "100 MB" "ours" "host" "ratio" "output"
row "TROVA literal" "$BIN/TROVA" zebra -- grep -e zebra
# "li" stands in about 45% of the lines, "l?*p" matches about 60%.
row "TROVA common" "$BIN/TROVA" li -- grep -e li
row "TROVA class" "$BIN/TROVA" '[x-z]ray:s[0-9][0-9]9' -- grep -e '[x-z]ray [0-9][0-9]9'
row "TROVA closure" "$BIN/TROVA" 'quebec?*zulu?*77' -- grep -e 'quebec.*zulu.*77'
row "TROVA common cl" "$BIN/TROVA" 'l?*p' -- grep -e 'l.*p'
row "TROVA tilde" "$BIN/TROVA" '~alpha' -- grep -v -e alpha
row "TROVA anchored" "$BIN/TROVA" '"alpha:s[a-m]' -- grep -e '^alpha [a-m]'
# 100 MB of lines of 188 a's and cc, which the pattern matches only at
# their end.
MAIN=$IN
IN=$DIR/aacc
perl -e 'my $l = "a" x 188 . "cc\r\n"; print $l x 10000 for 1 .. int(shift() / 1920000)' "$SIZE" > "$IN"
row "TROVA a*a*..." "$BIN/TROVA" 'a*a*a*a*a*a*a*a[bc][bc]' -- grep -E -e 'a*a*a*a*a*a*a*a[bc][bc]'
IN=$MAIN
row "BLANCO" "$BIN/BLANCO" -- expand
row "VEXA" "$BIN/VEXA" key -- cat
# The lower-case names on the same text with LF line ends.
IN=$DIR/lf
tr -d '\r' < "$MAIN" > "$IN"
row "blanco LF" "$BIN/blanco" -- expand
row "vexa LF" "$BIN/vexa" key -- cat
IN=$MAIN

# Into a pipe, whose output the host layer holds as a file's (targets: at
# most 1.1 and 1.2).  alpha is in about every fourth line.
row "TROVA | cat" sh -c "\"$BIN/TROVA\" alpha | cat" -- sh -c "grep -e alpha | cat"
row "VEXA | cat" sh -c "\"$BIN/VEXA\" key | cat" -- sh -c "cat | cat"

# Into /dev/null, a device that is not a terminal: held too (target for
# VEXA: at most 1.2).  grep would stop at its first match there, so TROVA
# is set beside itself into a file: the same blocks serve both (target:
# about 1).
SINK=/dev/null row "VEXA > null" "$BIN/VEXA" key -- cat
SINK=/dev/null row "BLANCO > null" "$BIN/BLANCO" -- expand
SINK=/dev/null row "TROVA > null" "$BIN/TROVA" zebra -- sh -c "\"$BIN/TROVA\" zebra > \"$DIR/file\""

# The memory TROVA takes at most, in KiB of resident memory, beside grep:
# with a literal (no automaton), with a closure, and with a pattern whose
# automaton would need 2^15 states, more than its table of 256 KiB holds.
if [ -x /usr/bin/time ]; then
  maxrss() { /usr/bin/time -f %M "$@" < "$IN" 2>&1 > "$DIR/ours" | tail -1; }
  wide='[ab]??????????????:s'
  printf '%-16s %8s KiB %8s KiB\n' "memory" "ours" "host"
  printf '%-16s %8s KiB %8s KiB\n' "TROVA literal" "$(maxrss "$BIN/TROVA" zebra)" "$(maxrss grep -e zebra)"
  printf '%-16s %8s KiB %8s KiB\n' "TROVA closure" "$(maxrss "$BIN/TROVA" 'l?*p')" "$(maxrss grep -e 'l.*p')"
  printf '%-16s %8s KiB %8s KiB\n' "TROVA 2^15" "$(maxrss "$BIN/TROVA" "$wide")" "$(maxrss grep -e '[ab]..............[ ]')"
fi
