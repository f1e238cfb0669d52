#!/usr/bin/env bash
# Builds everything and runs every test suite: native, native under the sanitizers, the real 32-bit
# add-in under Wine, the native suite once more under Valgrind, the fuzz targets (their corpora, then
# a bounded run of each) and a soak of a million calls. Fails if any suite fails.
source "$(dirname "$0")/lib.sh"
cd "$KELVARO_ROOT"
ensure_native_tools
ensure_cross_tools

status=0
run_suite() {
  local name=$1 preset=$2
  echo "== $name"
  if build_preset "$preset" && ctest --preset "$preset" -j "$JOBS"; then
    echo "== $name: passed"
  else
    echo "== $name: FAILED"
    status=1
  fi
}

# The test programs of a suite already built, each under Valgrind's memcheck: any error, and any
# definite or indirect leak, fails its program.
run_memcheck() {
  local name=$1 preset=$2
  echo "== $name"
  if ctest --test-dir "$KELVARO_ROOT/build/$preset" -j "$JOBS" -T memcheck \
    --overwrite MemoryCheckCommand="$(command -v valgrind)" \
    --overwrite "MemoryCheckCommandOptions=--leak-check=full --show-leak-kinds=definite,indirect --errors-for-leak-kinds=definite,indirect --error-exitcode=1"; then
    echo "== $name: passed"
  else
    echo "== $name: FAILED"
    status=1
  fi
}

run_suite "native" native
run_suite "sanitizers" asan
run_suite "wine" win32
run_memcheck "valgrind" native
run_suite "fuzzing" fuzz
run_suite "soak" release

exit $status
