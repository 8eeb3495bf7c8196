#!/bin/bash
# vexa.sh [bin-dir]: VEXA against cat on 100 MB of CR LF text; prints the
# median of 5 runs of each and the ratio.
set -eu
BIN=${1:-$(cd "$(dirname "$0")/.." && pwd)/build/bin}
IN=/tmp/vexa-bench.in
OUT=/tmp/vexa-bench.out
SIZE=$((100 * 1024 * 1024))

if [ ! -f "$IN" ] || [ "$(stat -c %s "$IN")" -ne "$SIZE" ]; then
  perl -e '
    my $size = shift; my $n = 0; my $i = 0; my $buf = "";
    while ($n < $size) {
      my $line = "id$i\tname\t" . ($i * 7919 % 100000) . "\t\tsome words of text\tend\r\n";
      $buf .= $line; $n += length $line; $i++;
      if (length $buf > 65536) { print $buf; $buf = ""; }
    }
    print $buf;' "$SIZE" | head -c "$SIZE" > "$IN"
fi

# median5: runs the command 5 times, prints the median wall time in seconds.
median5() {
  for _ in 1 2 3 4 5; do
    local t0 t1
    t0=$(date +%s%N)
    "$@" < "$IN" > "$OUT"
    t1=$(date +%s%N)
    echo $(( (t1 - t0) / 1000000 ))
  done | sort -n | sed -n 3p | awk '{ printf "%.3f\n", $1 / 1000 }'
}

ours=$(median5 "$BIN/VEXA" secretkey)
# The same key gives the input back.
"$BIN/VEXA" secretkey < "$OUT" | cmp -s - "$IN" || echo "VEXA round trip differs" >&2
theirs=$(median5 cat)
rm -f "$OUT"
echo "VEXA $ours s, cat $theirs s, ratio $(awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "%.1f", a / b }')"
