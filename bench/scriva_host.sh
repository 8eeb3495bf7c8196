#!/bin/bash
# scriva_host.sh [bin-dir]: scriva, the lower-case name with this host's
# sizes, against GNU ed on large LF files.  Four rows: read and quit, read
# and write, g/e/s//E/g and write, a global delete of half the lines and
# write.  First side by side on a file of 1,000,000 lines (about 60 MB),
# median of 5, with peak memory; then scriva alone on 1, 10 and 100 MB, to
# show that each row costs in proportion to the file.  Every file written
# is compared with ed's (or, where ed is left out for its time, with what
# sed and grep make of the same file).  ed's globals grow with the square
# of the file: past ED_LIMIT seconds (default 120) a run of ed is stopped
# and its time reported as more than that.  Needs ed and GNU time
# (apt-get install ed time).
set -eu
BIN=${1:-$(cd "$(dirname "$0")/.." && pwd)/build/bin}
BIN=$(cd "$BIN" && pwd)
DIR=$(mktemp -d /tmp/scriva-host.XXXXXX)
trap 'rm -rf "$DIR"' EXIT
export LC_ALL=C
ED_LIMIT=${ED_LIMIT:-120}
command -v ed >/dev/null || { echo "GNU ed is not installed (apt-get install ed)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "GNU time is not installed (apt-get install time)" >&2; exit 1; }
cd "$DIR"

# corpus LINES NAME: lines of 20 to 100 random letters, each after a digit
# that is even on every other line, so that g/"[02468]/d deletes half.
corpus() {
  perl -e 'srand(1); for my $i (1 .. $ARGV[0]) {
             my $l = ($i % 2 ? "1" : "0"); $l .= chr(97 + int(rand(26))) for 1 .. 20 + int(rand(81));
             print "$l\n" }' "$1" > "$2"
}

printf 'q\n' > read.cmd
printf 'w out\nq\n' > write.cmd
printf 'g/e/s//E/g\nw out\nq\n' > global.cmd
printf 'g/^[02468]/d\nw out\nq\n' > delete.ed
printf 'g/"[02468]/d\nw out\nq\n' > delete.cmd
for r in read write global; do cp $r.cmd $r.ed; done

# want ROW FILE: the file the row must write, as sed and grep make it.
want() {
  case $1 in
    read) : > want ;;
    write) cp "$2" want ;;
    global) sed 's/e/E/g' "$2" > want ;;
    delete) grep -v '^[02468]' "$2" > want || true ;;
  esac
}

# once PROG FILE ROW: one run, "seconds kilobytes" on standard output;
# "timeout" for an ed stopped at the limit.
once() {
  rm -f out
  local cmd=$3.cmd t0 t1
  [ "$1" = ed ] && cmd=$3.ed
  t0=$(date +%s%N)
  if [ "$1" = ed ]; then
    if ! /usr/bin/time -f "%M" -o tm timeout "$ED_LIMIT" ed -s "$2" < "$cmd" > /dev/null 2> err; then
      echo timeout
      return
    fi
  else
    /usr/bin/time -f "%M" -o tm "$BIN/scriva" "$2" < "$cmd" > /dev/null 2> err
  fi
  t1=$(date +%s%N)
  if [ -s err ]; then echo "unexpected diagnostics from $1:" >&2; cat err >&2; exit 1; fi
  if [ "$3" != read ] && ! cmp -s out want; then echo "$1 $3: the file written differs" >&2; exit 1; fi
  echo "$(awk -v d=$((t1 - t0)) 'BEGIN { printf "%.3f", d / 1e9 }') $(tail -1 tm)"
}

# median PROG FILE ROW N: the median of N runs (time and memory apart).
median() {
  local runs=() i
  for ((i = 0; i < $4; i++)); do
    local r
    r=$(once "$1" "$2" "$3")
    if [ "$r" = timeout ]; then echo timeout; return; fi
    runs+=("$r")
  done
  local t m
  t=$(printf '%s\n' "${runs[@]}" | awk '{print $1}' | sort -n | sed -n "$(( ($4 + 1) / 2 ))p")
  m=$(printf '%s\n' "${runs[@]}" | awk '{print $2}' | sort -n | sed -n "$(( ($4 + 1) / 2 ))p")
  echo "$t $m"
}

corpus 1000000 f60
size=$(stat -c %s f60)
echo "side by side: 1,000,000 lines, $((size / 1000000)) MB; median of 5 (ed's globals once, stopped after ${ED_LIMIT} s)"
for row in read write global delete; do
  want $row f60
  ours=$(median scriva f60 $row 5)
  if [ $row = global ] || [ $row = delete ]; then theirs=$(median ed f60 $row 1); else theirs=$(median ed f60 $row 5); fi
  set -- $ours
  limit=$(awk -v s="$size" 'BEGIN { printf "%d", 1.5 * s / 1024 + 8192 }')
  if [ "$theirs" = timeout ]; then
    echo "$row: scriva $1 s, ${2} KB (limit $limit KB); ed > ${ED_LIMIT} s; ratio < $(awk -v a="$1" -v b="$ED_LIMIT" 'BEGIN { printf "%.3f", a / b }')"
  else
    set -- $ours $theirs
    echo "$row: scriva $1 s, ${2} KB (limit $limit KB); ed $3 s, $4 KB; ratio $(awk -v a="$1" -v b="$3" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')"
  fi
done

echo "scriva alone: seconds at 1, 10 and 100 MB (median of 3), and per MB"
for row in read write global delete; do
  line="$row:"
  for lines in 16600 166000 1660000; do
    corpus $lines f
    want $row f
    mb=$(awk -v s="$(stat -c %s f)" 'BEGIN { printf "%.0f", s / 1e6 }')
    set -- $(median scriva f $row 3)
    line="$line  ${mb} MB $1 s ($(awk -v t="$1" -v m="$mb" 'BEGIN { printf "%.4f", t / m }') s/MB, $2 KB)"
  done
  echo "$line"
done
