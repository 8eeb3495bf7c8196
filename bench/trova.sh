#!/bin/bash
# trova.sh [bin-dir]: TROVA against grep on 100 MB of CR LF text for a
# literal, a class and a closure pattern (median of 5 runs each, and the
# ratio), then the pathological a*a*a*a*a*a*a*a*b on 1,000 lines of 190 a's
# against grep -E.  The outputs are compared byte for byte as well.
set -eu
BIN=${1:-$(cd "$(dirname "$0")/.." && pwd)/build/bin}
IN=/tmp/trova-bench.in
OUT=/tmp/trova-bench.out
REF=/tmp/trova-bench.ref
SIZE=$((100 * 1024 * 1024))
export LC_ALL=C

if [ ! -f "$IN" ] || [ "$(stat -c %s "$IN")" -ne "$SIZE" ]; then
  perl -e '
    my $size = shift; my $n = 0; my $i = 0; my $buf = "";
    my @w = qw(alpha bravo charlie delta echo foxtrot golf hotel india juliet
               kilo lima mike november oscar papa quebec romeo sierra tango
               uniform victor whiskey xray yankee zulu);
    srand(1);
    while ($n < $size) {
      my $line = "";
      my $words = 3 + int(rand(12));
      for (1 .. $words) { $line .= $w[int(rand(@w))] . " "; }
      $line .= int(rand(1000000)) . ($i % 5000 == 0 ? " zebra" : "") . "\r\n";
      $buf .= $line; $n += length $line; $i++;
      if (length $buf > 65536) { print $buf; $buf = ""; }
    }
    print $buf;' "$SIZE" | head -c "$SIZE" > "$IN"
fi

# median5 file cmd...: runs the command 5 times on file, prints the median
# wall time in seconds.
median5() {
  local file=$1
  shift
  for _ in 1 2 3 4 5; do
    local t0 t1
    t0=$(date +%s%N)
    "$@" < "$file" > "$OUT"
    t1=$(date +%s%N)
    echo $(( (t1 - t0) / 1000000 ))
  done | sort -n | sed -n 3p | awk '{ printf "%.3f\n", $1 / 1000 }'
}

# compare name trova-pattern grep-pattern [grep option]
compare() {
  local name=$1 ours_pat=$2 grep_pat=$3 opt=${4:--G} file=${5:-$IN}
  "$BIN/TROVA" "$ours_pat" < "$file" > "$OUT"
  grep "$opt" -e "$grep_pat" < "$file" > "$REF" || true
  local same=same
  cmp -s "$OUT" "$REF" || same=DIFFERENT
  local lines
  lines=$(wc -l < "$REF")
  local ours theirs
  ours=$(median5 "$file" "$BIN/TROVA" "$ours_pat")
  theirs=$(median5 "$file" grep "$opt" -e "$grep_pat")
  echo "$name: TROVA '$ours_pat' $ours s, grep $opt '$grep_pat' $theirs s," \
    "ratio $(awk -v a="$ours" -v b="$theirs" 'BEGIN { if (b > 0) printf "%.1f", a / b; else print "inf" }')," \
    "$lines lines, output $same"
}

compare literal zebra zebra
# A blank separates arguments, so TROVA's patterns write it :s.
compare class '[x-z]ray:s[0-9][0-9]9' '[x-z]ray [0-9][0-9]9'
compare closure 'quebec?*zulu?*77' 'quebec.*zulu.*77'

PATH_IN=/tmp/trova-bench.aaa
perl -e 'print "a" x 190, "\r\n" for 1 .. 1000' > "$PATH_IN"
compare pathological 'a*a*a*a*a*a*a*a*b' 'a*a*a*a*a*a*a*a*b' -E "$PATH_IN"
rm -f "$OUT" "$REF" "$PATH_IN"
