#!/bin/bash
# blanco.sh [bin-dir]: BLANCO against expand (default stops) on 100 MB of
# CR LF text with tabs; prints the median of 5 runs of each and the ratio.
set -eu
BIN=${1:-$(cd "$(dirname "$0")/.." && pwd)/build/bin}
IN=/tmp/blanco-bench.in
OUT=/tmp/blanco-bench.out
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

ours=$(median5 "$BIN/BLANCO")
mv "$OUT" "$OUT.ours"
theirs=$(median5 expand)
# The default stops are expand's, so the two outputs agree byte for byte.
cmp -s "$OUT" "$OUT.ours" || echo "BLANCO output differs from expand" >&2
rm -f "$OUT" "$OUT.ours"
echo "BLANCO $ours s, expand $theirs s, ratio $(awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "%.1f", a / b }')"
