#!/usr/bin/env bash
# Runs a benchmark program's benchmarks once each, at their smallest size, as CI does (the tests
# bench_<name>): a crash, a failed exit or a missed limit (an "ERROR OCCURRED" line, see
# bench/benchlimit.h) fails the run.
#   bench/main/runonce.sh build/release/bench/bench_<name>
# Instances of one benchmark that differ only in a size argument (a number above 1, named or not)
# run at the first size registered, which is the smallest; 0 and 1 are switches between two sides
# of a comparison, and both sides run. Each runs a single iteration unless the benchmark fixes its
# own iterations or time (the limits are checked over those), without repetitions; WISP_BENCH_ONCE
# tells such a benchmark to take its smallest count (bench/benchlimit.h).
# A missed limit is a figure of the machine as well as of the program: a burst of other work can
# push one run over it. The benchmarks that missed only their limits run again, twice at most, and
# fail when they miss them every time; any other error fails at once.
set -euo pipefail
program=$1
export WISP_BENCH_ONCE=1

mapfile -t names < <("$program" --benchmark_list_tests=true)
declare -A seen
chosen=()
for name in "${names[@]}"; do
  key=$(sed -E 's#(^|/)([A-Za-z_]+:)?([2-9]|[1-9][0-9]+)(/|$)#\1\2N\4#g; s#(^|/)([A-Za-z_]+:)?([2-9]|[1-9][0-9]+)(/|$)#\1\2N\4#g' <<<"$name")
  if [ -z "${seen[$key]:-}" ]; then
    seen[$key]=1
    chosen+=("$(sed -E 's/[][().*+?^$|\\{}]/\\&/g' <<<"$name")")
  fi
done
if [ ${#chosen[@]} -eq 0 ]; then
  echo "runonce: $program lists no benchmark" >&2
  exit 1
fi
filter="^($(IFS='|'; echo "${chosen[*]}"))\$"

# Runs the benchmarks whose names match the anchored pattern $1; sets output, fails on a bad exit.
run() {
  local status=0
  output=$("$program" --benchmark_filter="$1" --benchmark_repetitions=1 \
    --benchmark_enable_random_interleaving=false --benchmark_min_time=0 2>&1) || status=$?
  printf '%s\n' "$output"
  if [ $status -ne 0 ]; then
    echo "runonce: $program exited with status $status" >&2
    exit 1
  fi
}
# The names of the benchmarks that reported an error in output; fails unless every one is a limit.
missed_limits() {
  local errors
  errors=$(grep "ERROR OCCURRED" <<<"$output" || true)
  if [ -n "$errors" ] && grep -qv "ERROR OCCURRED: '.* its limit of " <<<"$errors"; then
    echo "runonce: a benchmark of $program failed" >&2
    exit 1
  fi
  missed=()
  [ -z "$errors" ] || mapfile -t missed < <(sed -E 's/[[:space:]]+ERROR OCCURRED.*//' <<<"$errors" | sort -u)
}

run "$filter"
missed_limits
for attempt in 2 3; do
  if [ ${#missed[@]} -eq 0 ]; then
    exit 0
  fi
  echo "runonce: over a limit, run $attempt of 3: ${missed[*]}" >&2
  escaped=()
  for name in "${missed[@]}"; do
    escaped+=("$(sed -E 's/[][().*+?^$|\\{}]/\\&/g' <<<"$name")")
  done
  run "^($(IFS='|'; echo "${escaped[*]}"))\$"
  missed_limits
done
if [ ${#missed[@]} -ne 0 ]; then
  echo "runonce: a benchmark of $program missed its limit in three runs: ${missed[*]}" >&2
  exit 1
fi
