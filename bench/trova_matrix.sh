#!/bin/bash
# trova_matrix.sh [bin-dir]: trova (the lower-case finder) against grep and
# ripgrep, pattern by pattern.  Five corpora of about 100 MB (words, log
# lines, C sources, short lines, long lines) and two line shapes of their
# own (188 a's and cc; random a's and b's, 4 MB only, since grep's DFA
# thrashes there at about 1.3 s a MB) are made afresh in a private
# directory.  A row is a corpus, a pattern in the three tongues, and where
# the output goes: into a file, into a pipe (| cat > file), or into
# /dev/null.  Each row: the median of 5 runs of each program, taking turns
# so that all three meet the same load; outputs into files and pipes are
# compared byte for byte.  Then the spread of the ratios against the
# targets (trova/grep at most 1.0 on every row, trova/rg at most 1.5 on
# every row and at most 1.0 at the median), trova beside the walk alone
# (build/bench/walkalone) on the pattern that keeps the automaton's table
# filling, and the peak memory of trova and grep on each file row.
#
# Into /dev/null GNU grep stops at its first match, as nothing reads what
# it writes, so there its figure is the time to the first matching line;
# ripgrep 13 searches all of the input there and writes all it finds, as
# trova does.  Each is measured as it behaves.  grep runs with LC_ALL=C,
# rg with --no-line-number --color never and the file as its argument
# (which it maps); trova and grep read the file on standard input.
#
# ROWS=logs,null runs only the rows whose name holds one of the
# substrings; RUNS=n takes the median of n runs; MB=n makes the large
# corpora n MB each.  Figures from smaller runs are for iterating only.
set -eu
HERE=$(cd "$(dirname "$0")" && pwd)
BIN=${1:-$HERE/../build/bin}
WALK=${WALK:-$BIN/../bench/walkalone}
DIR=$(mktemp -d /tmp/trova-matrix.XXXXXX)
pids=()  # the corpus makers while they run
trap 'rm -rf "$DIR"' EXIT
trap '[ ${#pids[@]} -eq 0 ] || kill "${pids[@]}" 2>/dev/null; exit 1' HUP INT TERM
export LC_ALL=C
RUNS=${RUNS:-5}
MB=${MB:-100}
ROWS=${ROWS:-}
RG=${RG-$(command -v rg || true)}  # RG= runs without it
TIME=${TIME-$([ -x /usr/bin/time ] && echo /usr/bin/time || true)}

# The rows: corpus, name, output, then the pattern for trova, grep's
# options and pattern, rg's options and pattern.
R_CORPUS=() R_NAME=() R_OUT=() R_T=() R_GO=() R_G=() R_RO=() R_R=()

# chosen label: the label holds one of the ROWS substrings (or ROWS is empty).
chosen() {
  local want
  [ -z "$ROWS" ] && return 0
  IFS=, read -ra want <<< "$ROWS"
  for w in "${want[@]}"; do [[ $1 == *"$w"* ]] && return 0; done
  return 1
}

row() {
  chosen "$1 $2 $3" || return 0
  R_CORPUS+=("$1") R_NAME+=("$2") R_OUT+=("$3") R_T+=("$4") R_GO+=("$5") R_G+=("$6") R_RO+=("$7") R_R+=("$8")
}

# English-like words: "the" stands in 85% of the lines, "e" in 97%,
# quixotic and zephyr in 0.2% each.
row words rare-lit file quixotic '' quixotic '' quixotic
row words common-lit file with '' with '' with
row words every-lit file e '' e '' e
row words class file '[qxz]' '' '[qxz]' '' '[qxz]'
row words neg-class file '[~a-zA-Z ,.]' '' '[^a-zA-Z ,.]' '' '[^a-zA-Z ,.]'
row words 4-classes file '[0-9][0-9][0-9][0-9]' '' '[0-9][0-9][0-9][0-9]' '' '[0-9][0-9][0-9][0-9]'
row words class-eol file "[0-9]'" '' '[0-9]$' '' '[0-9]$'
row words anchors file "\"The ?*the'" '' '^The .*the$' '' '^The .*the$'
row words tilde file '~the' -v the -v the
row words rare-closure file 'quixotic?*zephyr' '' 'quixotic.*zephyr' '' 'quixotic.*zephyr'
row words common-closure file 'th?*er' '' 'th.*er' '' 'th.*er'
row words closures file 'the?*of?*and?*to' '' 'the.*of.*and.*to' '' 'the.*of.*and.*to'
row words pairs file 'a*a*a*a*a*a*a*a[bc][bc]' '' 'a*a*a*a*a*a*a*a[bc][bc]' '' 'a*a*a*a*a*a*a*a[bc][bc]'
row words common-lit pipe the '' the '' the
row words rare-lit null quixotic '' quixotic '' quixotic
row words common-closure null 'th?*er' '' 'th.*er' '' 'th.*er'

# Log lines: FATAL in 0.02% of them, ERROR in 2%, GET in half, pid= in all.
row logs rare-lit file FATAL '' FATAL '' FATAL
row logs common-lit file GET '' GET '' GET
row logs every-lit file pid= '' pid= '' pid=
row logs class file ':s[45]0[0-9]:s' '' ' [45]0[0-9] ' '' ' [45]0[0-9] '
row logs neg-class file 'pid=[~1-3]' '' 'pid=[^1-3]' '' 'pid=[^1-3]'
row logs 4-classes file '[0-9][0-9][0-9][0-9]' '' '[0-9][0-9][0-9][0-9]' '' '[0-9][0-9][0-9][0-9]'
row logs anchors file "\"2023-11-1[45]T?*ms'" '' '^2023-11-1[45]T.*ms$' '' '^2023-11-1[45]T.*ms$'
row logs many-states file "[ab]c??????????????'" '' '[ab]c..............$' '' '[ab]c..............$'
row logs tilde file '~INFO' -v INFO -v INFO
row logs rare-closure file 'FATAL?*500' '' 'FATAL.*500' '' 'FATAL.*500'
row logs common-closure file 'web-?*200' '' 'web-.*200' '' 'web-.*200'
row logs closures file 'GET?*users?*404?*user=' '' 'GET.*users.*404.*user=' '' 'GET.*users.*404.*user='
row logs common-lit pipe ERROR '' ERROR '' ERROR
row logs many-states null "[ab]c??????????????'" '' '[ab]c..............$' '' '[ab]c..............$'
row logs common-lit null GET '' GET '' GET

# C sources.
row csrc rare-lit file 'hash_lookup_key(' '' 'hash_lookup_key(' '' 'hash_lookup_key\('
row csrc common-lit file return '' return '' return
row csrc class file '[{}]' '' '[{}]' '' '[{}]'
row csrc neg-class file '"[~ #/]' '' '^[^ #/]' '' '^[^ #/]'
row csrc anchors file "\"    }'" '' '^    }$' '' '^    \}$'
# Some 2^10 states; with 2^14 grep's DFA takes 40 s here.
row csrc many-states file "[a-z_]?????????;'" '' '[a-z_].........;$' '' '[a-z_].........;$'
row csrc closures file 'for (?*;?*;?*++)' '' 'for (.*;.*;.*++)' '' 'for \(.*;.*;.*\+\+\)'
row csrc common-closure file '(?*)' '' '(.*)' '' '\(.*\)'
row csrc comment file '/:*?*:*/' '' '/\*.*\*/' '' '/\*.*\*/'
row csrc tilde file '~;' -v ';' -v ';'
row csrc common-lit pipe return '' return '' return
row csrc many-states null "[a-z_]?????????;'" '' '[a-z_].........;$' '' '[a-z_].........;$'

# Short lines: patterns with no literal, or only a tilde's.
row short no-literal file '~e' -v e -v e
row short anchors file "\"[a-z]*'" '' '^[a-z]*$' '' '^[a-z]*$'
row short class-gap file '[0-9]?[0-9]' '' '[0-9].[0-9]' '' '[0-9].[0-9]'
row short length file "\"??????'" '' '^......$' '' '^......$'
row short neg-class file '[~a-z]' '' '[^a-z]' '' '[^a-z]'
row short tilde-class file '~[0-9]' -v '[0-9]' -v '[0-9]'
row short common-lit file th '' th '' th
row short no-literal pipe '~e' -v e -v e
row short no-literal null '~e' -v e -v e

# Long lines: nearly every one holds "the" and every vowel in order.
row long rare-lit file quixotic '' quixotic '' quixotic
row long every-lit file the '' the '' the
row long rare-closure file 'zephyr?*quixotic' '' 'zephyr.*quixotic' '' 'zephyr.*quixotic'
row long class-eol file "[0-9]'" '' '[0-9]$' '' '[0-9]$'
row long anchors file "\"The?*e'" '' '^The.*e$' '' '^The.*e$'
row long tilde file '~:swas:s' -v ' was ' -v ' was '
row long 4-classes file '[0-9][0-9][0-9][0-9]' '' '[0-9][0-9][0-9][0-9]' '' '[0-9][0-9][0-9][0-9]'
row long closures file 'a?*e?*i?*o?*u' '' 'a.*e.*i.*o.*u' '' 'a.*e.*i.*o.*u'
row long pairs file 'a*a*a*a*a*a*a*a[bc][bc]' '' 'a*a*a*a*a*a*a*a[bc][bc]' '' 'a*a*a*a*a*a*a*a[bc][bc]'
row long every-lit pipe the '' the '' the
row long every-lit null e '' e '' e

# The pairs where they matter: 188 a's before the cc that ends each line.
row aacc pairs file 'a*a*a*a*a*a*a*a[bc][bc]' '' 'a*a*a*a*a*a*a*a[bc][bc]' '' 'a*a*a*a*a*a*a*a[bc][bc]'
row aacc pairs null 'a*a*a*a*a*a*a*a[bc][bc]' '' 'a*a*a*a*a*a*a*a[bc][bc]' '' 'a*a*a*a*a*a*a*a[bc][bc]'

# An a 15th from the end: some 2^15 states, the automaton's table keeps
# filling.  The walk-alone table has the same on 20 MB of such lines.
ABPAT="a??????????????'"
row ab many-states file "$ABPAT" '' 'a..............$' '' 'a..............$'
WALKROW=0
chosen "ab walk-alone file" && WALKROW=1

# The corpora the chosen rows read, made side by side.
declare -A BYTES=()
for c in "${R_CORPUS[@]}"; do BYTES[$c]=$((MB * 1024 * 1024)); done
[ -n "${BYTES[ab]:-}" ] && BYTES[ab]=$(( (MB < 4 ? MB : 4) * 1024 * 1024 ))
for c in "${!BYTES[@]}"; do
  perl "$HERE/trova_corpus.pl" "$c" "${BYTES[$c]}" > "$DIR/$c" &
  pids+=($!)
done
WALKMB=$((MB < 20 ? MB : 20))
if [ "$WALKROW" = 1 ]; then
  perl "$HERE/trova_corpus.pl" ab $((WALKMB * 1024 * 1024)) > "$DIR/ab.walk" &
  pids+=($!)
fi
for p in "${pids[@]}"; do wait "$p"; done
pids=()
[ "$WALKROW" = 1 ] && BYTES[ab.walk]=$((WALKMB * 1024 * 1024))
declare -A LINES=()
for c in "${!BYTES[@]}"; do LINES[$c]=$(wc -l < "$DIR/$c"); done

# The commands of the row in hand (IN, TPAT, GOPT, GPAT, ROPT, RPAT).
cmd_trova() { "$BIN/trova" "$TPAT" < "$IN" || true; }
cmd_grep() { grep $GOPT -e "$GPAT" < "$IN" || true; }
cmd_rg() { "$RG" --no-line-number --color never $ROPT -e "$RPAT" "$IN" || true; }
cmd_walk() { "$WALK" "$TPAT" < "$IN" || true; }

# once prog: one run of prog's command into where the row sends it (OUT);
# the wall time in microseconds.
once() {
  local t0=${EPOCHREALTIME/./}
  case $OUT in
    file) "cmd_$1" > "$DIR/out.$1" ;;
    pipe) "cmd_$1" | cat > "$DIR/out.$1" ;;
    null) "cmd_$1" > /dev/null ;;
  esac
  echo $(( ${EPOCHREALTIME/./} - t0 ))
}

# middle: the median of the numbers on standard input, one a line (a "-"
# is no number).
middle() {
  grep -v '^-$' | sort -n | awk '{ v[NR] = $1 } END { if (NR) print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# median: the median of the microseconds on standard input, in seconds.
median() { middle | awk '{ printf "%.4f", $1 / 1e6 }'; }

# ratio a b: a/b to two places, or - when either is missing.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "-" || b == "-" || b <= 0) print "-"; else printf "%.2f", a / b }'; }

# over r limit: r is a number above limit.
over() { awk -v r="$1" -v l="$2" 'BEGIN { exit !(r != "-" && r + 0 > l) }'; }

# medians progs...: RUNS runs of each prog, taking turns; sets MED[prog].
declare -A MED=()
medians() {
  local -A times=()
  for ((i = 0; i < RUNS; i++)); do
    for p in "$@"; do times[$p]+="$(once "$p") "; done
  done
  for p in "$@"; do MED[$p]=$(printf '%s\n' ${times[$p]} | median); done
}

# same progs...: the outputs of the progs after the first against it.
same() {
  local base=$1 bad=()
  shift
  for p in "$@"; do cmp -s "$DIR/out.$base" "$DIR/out.$p" || bad+=("$p"); done
  if [ ${#bad[@]} -eq 0 ]; then echo same; else echo "DIFFERS:$(IFS=,; echo "${bad[*]}")"; fi
}

# maxrss prog: the peak resident memory of prog's command into a file,
# in KiB (time reports the largest of the processes it waits for, so the
# program runs under it directly).
maxrss() {
  case $1 in
    trova) "$TIME" -f %M -o "$DIR/rss" "$BIN/trova" "$TPAT" < "$IN" > "$DIR/out.mem" || true ;;
    grep) "$TIME" -f %M -o "$DIR/rss" grep $GOPT -e "$GPAT" < "$IN" > "$DIR/out.mem" || true ;;
  esac
  tail -1 "$DIR/rss"
}

if [ ${#R_NAME[@]} -eq 0 ] && [ "$WALKROW" = 0 ]; then
  echo "no row's name holds any of: $ROWS"
  exit 0
fi
echo "trova against grep and rg, the median of $RUNS runs each"
[ -n "$RG" ] && echo "rg: $("$RG" --version | head -1)" || echo "rg: not installed"
echo "grep: $(grep --version | head -1)"
for c in "${!LINES[@]}"; do
  printf 'corpus %-7s %5.1f MB %9s lines\n' "$c" "$(awk -v b="$(stat -c %s "$DIR/$c")" 'BEGIN { print b / 1048576 }')" "${LINES[$c]}"
done | sort
printf '%-28s %8s %8s %8s %7s %7s %7s  %-14s %-8s %s\n' row "trova s" "grep s" "rg s" t/grep t/rg lines output over "trova pattern"
TG=() TR=() TGF=() OVERG=() OVERR=() MEMROWS=()
progs=(trova grep) others=(trova)
[ -n "$RG" ] && progs+=(rg) others+=(rg)
for ((r = 0; r < ${#R_NAME[@]}; r++)); do
  IN=$DIR/${R_CORPUS[r]} OUT=${R_OUT[r]} TPAT=${R_T[r]} GOPT=${R_GO[r]} GPAT=${R_G[r]} ROPT=${R_RO[r]} RPAT=${R_R[r]}
  label="${R_CORPUS[r]} ${R_NAME[r]} $OUT"
  medians "${progs[@]}"
  rgs=${MED[rg]:--}
  tg=$(ratio "${MED[trova]}" "${MED[grep]}")
  tr=$(ratio "${MED[trova]}" "$rgs")
  lines=- output=-
  if [ "$OUT" != null ]; then
    output=$(same grep "${others[@]}")
    lines=$(awk -v n="$(wc -l < "$DIR/out.grep")" -v all="${LINES[${R_CORPUS[r]}]}" 'BEGIN { printf "%.1f%%", 100 * n / all }')
  fi
  flags=()
  over "$tg" 1.0 && flags+=(grep) && OVERG+=("$label $tg")
  over "$tr" 1.5 && flags+=(rg) && OVERR+=("$label $tr")
  TG+=("$tg") TR+=("$tr")
  [ "$OUT" != null ] && TGF+=("$tg")
  printf '%-28s %8s %8s %8s %7s %7s %7s  %-14s %-8s %s\n' "$label" "${MED[trova]}" "${MED[grep]}" "$rgs" "$tg" "$tr" "$lines" \
    "$output" "$(IFS=,; echo "${flags[*]:-}")" "$TPAT"
  if [ "$OUT" = file ] && [ -n "$TIME" ]; then
    MEMROWS+=("$label|$(maxrss trova)|$(maxrss grep)")
  fi
done

# spread label values...: min, median and max of the numeric values.
spread() {
  local label=$1 m
  shift
  m=$(printf '%s\n' "$@" | middle)
  printf '%s\n' "$@" | grep -v '^-$' | sort -n | awk -v l="$label" -v m="$m" '{ v[NR] = $1 }
    END { if (NR) printf "%-34s min %5.2f  median %5.2f  max %5.2f  (%d rows)\n", l, v[1], m, v[NR], NR
          else printf "%-34s -\n", l }'
}

if [ ${#R_NAME[@]} -gt 0 ]; then
  echo
  spread "trova/grep, all rows" "${TG[@]}"
  spread "trova/grep, file and pipe rows" "${TGF[@]}"
  spread "trova/rg, all rows" "${TR[@]}"
  echo "over the targets:"
  for o in "${OVERG[@]}"; do echo "  trova/grep > 1.0: $o"; done
  for o in "${OVERR[@]}"; do echo "  trova/rg > 1.5: $o"; done
  mr=$(printf '%s\n' "${TR[@]}" | middle)
  if over "${mr:--}" 1.0; then
    echo "  median trova/rg > 1.0: $mr"
  elif [ ${#OVERG[@]} -eq 0 ] && [ ${#OVERR[@]} -eq 0 ]; then
    echo "  none"
  fi
fi

# trova beside the walk alone (its prefilter, no automaton), into a file.
if [ "$WALKROW" = 1 ]; then
  echo
  if [ -x "$WALK" ]; then
    IN=$DIR/ab.walk OUT=file TPAT=$ABPAT
    medians trova walk
    printf '%-28s %8s %8s %7s  %s\n' "walk alone" "trova s" "walk s" t/walk output
    tw=$(ratio "${MED[trova]}" "${MED[walk]}")
    over "$tw" 1.0 && flag=" over 1.0" || flag=""
    printf '%-28s %8s %8s %7s  %s%s\n' "ab walk-alone file" "${MED[trova]}" "${MED[walk]}" "$tw" "$(same walk trova)" "$flag"
  else
    echo "walk alone: no $WALK (cmake --build build --target walkalone)"
  fi
fi

# Peak resident memory on the file rows.
if [ ${#MEMROWS[@]} -gt 0 ]; then
  echo
  printf '%-28s %10s %10s  %s\n' "peak memory" "trova KiB" "grep KiB" ""
  for m in "${MEMROWS[@]}"; do
    IFS='|' read -r label mt mg <<< "$m"
    flag=""
    [ "$mt" -gt "$mg" ] 2>/dev/null && flag="trova above grep"
    printf '%-28s %10s %10s  %s\n' "$label" "$mt" "$mg" "$flag"
  done
elif [ -z "$TIME" ]; then
  echo "peak memory: no /usr/bin/time (Debian package time)"
fi
