#!/usr/bin/env bash
# Measures the computations and the worksheet calls (bench/): Google Benchmark natively, its JSON in
# build/bench/native.json, then a table of ns per row and the targets; then a short run of the same
# cases on the 32-bit build under Wine. Arguments go to the native benchmark program
# (--benchmark_filter=calc/ for one kind, say).
source "$(dirname "$0")/lib.sh"
cd "$KELVARO_ROOT"
ensure_native_tools
mkdir -p build/bench

# Configure and build one benchmark tree quietly, with the flags the add-in ships with.
build_bench() {
  local dir=$1 target=$2
  shift 2
  cmake -S . -B "build/bench/$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVARO_BENCH=ON -DKELVARO_TESTS=OFF "$@" \
    >"build/bench/$dir-configure.log" 2>&1 || { cat "build/bench/$dir-configure.log"; return 1; }
  cmake --build "build/bench/$dir" -j "$JOBS" --target kelvaro "$target" >"build/bench/$dir-build.log" 2>&1 ||
    { tail -60 "build/bench/$dir-build.log"; return 1; }
}

echo "== native (Google Benchmark; JSON in build/bench/native.json)"
build_bench native kelvaro-bench
build/bench/native/bench/kelvaro-bench --benchmark_out=build/bench/native.json --benchmark_out_format=json \
  --benchmark_repetitions=3 --benchmark_min_time=0.2 "$@"

echo
echo "== 32-bit build under Wine (short run)"
ensure_cross_tools
build_bench win32 kelvaro-bench-quick --toolchain cmake/mingw-i686.cmake
(cd build/bench/win32 &&
  env WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= WINEARCH=win32 WINEPREFIX="$PWD/wine" \
    wine kelvaro-bench-quick.exe)
