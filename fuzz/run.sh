#!/usr/bin/env bash
# Builds the fuzz preset, fuzzes every target for a bounded time (all targets at the same time),
# then replays the seed corpus and the regression fixtures of each.
# Usage: fuzz/run.sh [seconds per target | --quick] [target...] (default 60 s; --quick is 10 s).
# New inputs go to build/fuzz/corpus/<target>/, findings to build/fuzz/findings/; the exit status
# is 1 when any target found a fault or failed a replay.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=60
if (($#)); then
  case "$1" in
    --quick) seconds=10; shift ;;
    [0-9]*) seconds=$1; shift ;;
  esac
fi

source scripts/setup.sh
setup_jobs
cmake --preset fuzz >/dev/null && cmake --build --preset fuzz >/dev/null || exit 1

bin=build/fuzz/fuzz
targets=("$@")
if ((${#targets[@]} == 0)); then
  for program in "$bin"/*_fuzz; do
    name=$(basename "$program")
    targets+=("${name%_fuzz}")
  done
fi

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
mkdir -p build/fuzz/findings
# The targets fuzz side by side, so the whole run takes about the time of one target.
fuzz_one() {
  local t=$1 program=$bin/${1}_fuzz work=build/fuzz/corpus/$1 log=build/fuzz/findings/$1.log
  local status=0 replay_status=0
  mkdir -p "$work"
  local dict=()
  [[ -f fuzz/$t.dict ]] && dict=(-dict="fuzz/$t.dict")
  "$program" "${dict[@]}" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="build/fuzz/findings/$t-" "$work" "fuzz/corpus/$t" >"$log" 2>&1 || status=$?
  local runs
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  local replay=("fuzz/corpus/$t")
  [[ -d fuzz/regressions/$t ]] && replay+=("fuzz/regressions/$t")
  "$program" -runs=0 -timeout=10 "${replay[@]}" >>"$log" 2>&1 || replay_status=$?
  local result="no finding; corpus and regressions replayed"
  if ((status != 0)); then
    result="FINDING (see $log)"
  elif ((replay_status != 0)); then
    result="REPLAY FAILED (see $log)"
  fi
  printf '%-12s %8s %12s %s\n' "$t" "$seconds" "${runs:-?}" "$result" >"build/fuzz/findings/$t.result"
}

for t in "${targets[@]}"; do
  fuzz_one "$t" &
done
wait

failed=0
printf '%-12s %8s %12s %s\n' target seconds executions result
for t in "${targets[@]}"; do
  cat "build/fuzz/findings/$t.result"
  grep -q 'no finding' "build/fuzz/findings/$t.result" || failed=1
done
exit $failed
