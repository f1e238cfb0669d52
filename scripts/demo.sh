#!/usr/bin/env bash
# Builds the 32-bit add-in and shows it at work without Excel: the 32-bit kelvaro-run, under Wine,
# opens build/win32/kelvaro.xll as Excel does and evaluates one formula of each of the twelve
# worksheet functions (examples/formulas.txt) over the generated sample sheet examples/prices.csv.
# First it shows what the add-in registers and the menu it adds, as Excel would show them.
# Writes build/demo/indicators.csv and build/demo/chart.svg and prints the last rows of the table.
source "$(dirname "$0")/lib.sh"
cd "$KELVARO_ROOT"
ensure_native_tools
ensure_cross_tools

echo "building kelvaro.xll and kelvaro-run.exe (32-bit Windows)"
mkdir -p build
cmake --preset win32 >build/win32-configure.log 2>&1 || { cat build/win32-configure.log; exit 1; }
cmake --build --preset win32 -j "$JOBS" --target kelvaro kelvaro-run >build/win32-demo-build.log 2>&1 ||
  { tail -60 build/win32-demo-build.log; exit 1; }

run() {
  env WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=' WINEARCH=win32 WINEPREFIX="$KELVARO_ROOT/build/win32/wine" \
    wine build/win32/kelvaro-run.exe "$@"
}
echo "what the add-in registers when Excel opens it (xlAutoOpen), and its menu:"
run --info | tr -d '\r'
echo

mapfile -t formulas < <(tr -d '\r' <examples/formulas.txt | grep -v '^[[:space:]]*$')
mkdir -p build/demo
run --csv build/demo/indicators.csv --plot build/demo/chart.svg examples/prices.csv "${formulas[@]}"
echo "wrote build/demo/indicators.csv (every result to 17 digits) and build/demo/chart.svg"
echo

table=$(run examples/prices.csv "${formulas[@]}" | tr -d '\r')
echo "the last rows of the table (wide: pipe it through less -S to scroll):"
printf '%s\n' "${table%%$'\n'*}"
printf '%s\n' "$table" | tail -n 10
