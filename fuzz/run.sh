#!/usr/bin/env bash
# fuzz/run.sh [TARGET...] SECONDS: builds the libFuzzer targets and runs each
# named one (all of them when none is named) for SECONDS.  New inputs go to
# build-fuzz/fuzz/work-TARGET (the kept seeds are only read); a finding is
# left in build-fuzz/fuzz/found-TARGET/ and makes the script fail.
# Targets: pattern zemra scriva trova blanco vexa omf.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KIT_FUZZ_BUILD:-$root/build-fuzz}
all=(pattern zemra scriva trova blanco vexa omf)

if [ $# -lt 1 ]; then
  echo "usage: fuzz/run.sh [TARGET...] SECONDS" >&2
  exit 2
fi
seconds=${!#}
targets=("${@:1:$#-1}")
[ ${#targets[@]} -eq 0 ] && targets=("${all[@]}")

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DKIT_FUZZ=ON \
  -DKIT_SANITIZE=ON -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target "${targets[@]/#/fuzz_}"

# A sanitizer report ends the process that has it; in a child that is a
# finding its parent reports.
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_stack_use_after_return=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:abort_on_error=1:print_stacktrace=1}

failed=()
for t in "${targets[@]}"; do
  # A match must stay fast on any input: one second is far beyond any
  # polynomial walk of a 192-character line and far below an exponential one.
  timeout=10
  max_len=4096
  case $t in
    pattern) timeout=1 max_len=2048 ;;
    zemra) max_len=32768 ;;  # room for the whole shipped table and more
  esac
  dir=$build/fuzz
  work=$dir/work-$t
  found=$dir/found-$t
  mkdir -p "$work" "$found"
  seeds=("$root/tests/fuzz/corpus/$t")
  [ -d "$root/tests/fuzz/regress/$t" ] && seeds+=("$root/tests/fuzz/regress/$t")
  log=$dir/$t.log
  echo "== fuzz $t for ${seconds}s"
  if "$dir/fuzz_$t" -max_total_time="$seconds" -timeout="$timeout" -max_len="$max_len" \
      -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$found/" \
      "$work" "${seeds[@]}" >"$log" 2>&1; then
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    secs=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
    cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1)
    echo "   $t: ${execs:-?} executions, ${secs:-?}/s, ${cov:-cov: ?}, nothing found"
  else
    echo "   $t: FOUND something; see $log and $found/"
    tail -40 "$log"
    failed+=("$t")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: findings in ${failed[*]}"
  exit 1
fi
echo "fuzz: ${targets[*]}: nothing found"
