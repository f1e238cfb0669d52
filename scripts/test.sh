#!/usr/bin/env bash
# Builds everything and runs every test suite: native, native under the sanitizers, and the real
# 32-bit add-in under Wine. Fails if any suite fails.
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

run_suite "native" native
run_suite "sanitizers" asan
run_suite "wine" win32

exit $status
