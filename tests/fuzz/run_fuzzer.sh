#!/usr/bin/env bash
# run_fuzzer.sh <fuzz target> <seconds> <committed corpus> <work folder>
# With 0 seconds, runs every input of the committed corpus once. Otherwise fuzzes for that long,
# starting from the committed corpus and the work folder, new inputs going to the work folder (never
# into the repository). Prints libFuzzer's figures, or on a fault the end of its log.
set -u
target=$1
seconds=$2
corpus=$3
work=$4

mkdir -p "$work"
log="$work.log"
if [ "$seconds" -eq 0 ]; then
  "$target" -runs=0 -artifact_prefix="$work/fault-" "$corpus" >"$log" 2>&1
else
  "$target" -max_total_time="$seconds" -timeout=25 -max_len=4096 -entropic_scale_per_exec_time=1 \
    -print_final_stats=1 -artifact_prefix="$work/fault-" "$work" "$corpus" >"$log" 2>&1
fi
status=$?
if [ $status -ne 0 ]; then
  tail -n 60 "$log"
  exit $status
fi
grep -E '^#[0-9]+[[:space:]]+(INITED|DONE)|^stat::(number_of_executed_units|average_exec_per_sec|new_units_added)' "$log"
