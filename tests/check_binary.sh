#!/usr/bin/env bash
# Checks the built kelvaro.xll itself, as a user's Excel will find it:
#   a 32-bit PE DLL; exporting exactly the names of kelvaro.def, undecorated, each a stdcall
#   function; importing Excel4v from XLCall32.dll by ordinal 3 and no name, and otherwise only
#   system DLLs (none of the compiler's runtime DLLs); no code of its own that runs at load (a
#   DllMain or a global constructor in the add-in's sources).
# Usage: check_binary.sh OBJDUMP kelvaro.xll kelvaro.def
set -uo pipefail

objdump=$1 binary=$2 def=$3
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

headers=$("$objdump" -p "$binary") || { echo "FAIL: $objdump cannot read $binary"; exit 1; }
symbols=$("$objdump" -t "$binary")

# ---- the file ----
grep -q "file format pei-i386" <<<"$headers" || fail "not a 32-bit x86 PE image"
grep -Eq "^Magic[[:space:]]+010b" <<<"$headers" || fail "optional header is not PE32"
awk '/^Characteristics/{on=1; next} on && /^[^\t]/{exit} on && $1=="DLL"{found=1} END{exit !found}' <<<"$headers" ||
  fail "the DLL characteristic is not set"

# ---- exports: the names of kelvaro.def, nothing more, nothing decorated ----
wanted=$(awk '
  { sub(/;.*/, "") }
  $1 == "EXPORTS" { on = 1; next }
  on && NF { sub(/[ \t@=].*/, "", $1); print $1 }' "$def" | sort)
exported=$(awk '
  /^\[Ordinal\/Name Pointer\] Table/ { on = 1; next }
  on && /^\t\[/ { print $NF; next }
  on { exit }' <<<"$headers" | sort)
[ -n "$wanted" ] || fail "no names under EXPORTS in $def"
if [ "$wanted" != "$exported" ]; then
  fail "the export table differs from $def (< def, > binary):"
  diff <(echo "$wanted") <(echo "$exported") | grep '^[<>]'
fi
grep -q "@" <<<"$exported" && fail "decorated export names: $(grep "@" <<<"$exported" | tr '\n' ' ')"

# Each export is a stdcall function: its symbol carries the @bytes of its arguments.
[ -n "$symbols" ] && grep -q "SYMBOL TABLE" <<<"$symbols" || fail "no symbol table to check the conventions with"
for name in $wanted; do
  grep -Eq "\(ty +20\).* _${name}@[0-9]+$" <<<"$symbols" || fail "$name is not a stdcall function"
done

# ---- imports ----
# "dll ordinal name" per imported entry; the name is <none> for an import by ordinal.
imports=$(awk '
  /^\tDLL Name: / { dll = $3; next }
  dll != "" && /^\t[0-9a-f]+\t/ { print dll, $2, $3; next }
  /^$/ { dll = "" }' <<<"$headers")
[ -n "$imports" ] || fail "no imports found"
xlcall=$(awk 'tolower($1) == "xlcall32.dll"' <<<"$imports")
[ "$(awk '{print $2, $3}' <<<"$xlcall")" = "3 <none>" ] ||
  fail "XLCall32.dll must give exactly Excel4v by ordinal 3, no name; found: ${xlcall:-nothing}"
# The system DLLs an add-in may rely on; the compiler's runtime (libgcc_s, libstdc++, libwinpthread)
# is not on a user's machine.
system_dlls=" kernel32.dll user32.dll msvcrt.dll advapi32.dll gdi32.dll shell32.dll ole32.dll oleaut32.dll comctl32.dll comdlg32.dll "
for dll in $(awk '{print tolower($1)}' <<<"$imports" | sort -u); do
  [ "$dll" = "xlcall32.dll" ] && continue
  [[ "$system_dlls" == *" $dll "* ]] || fail "imports $dll, which is not a system DLL"
done

# ---- nothing of its own at load time ----
# The symbol table names the source file of each symbol; the runtime brings a DllMain that answers
# TRUE and constructors of its own, the add-in's sources may bring neither. (objdump shows a short
# file name cut to 14 characters.)
sources=$(find "$(dirname "$def")"/{excel,worksheet,indicators,addin,platform} -name '*.cpp' -printf '%f\n' 2>/dev/null)
[ -n "$sources" ] || fail "no sources found beside $def"
own_load_code=$(awk -v sources="$sources" '
  BEGIN { n = split(sources, list, "\n") }
  function ours(file,   i) {
    for (i = 1; i <= n; ++i) {
      if (list[i] == file || (length(file) == 14 && index(list[i], file) == 1)) return 1
    }
    return 0
  }
  /\(scl 103\)/ { file = $NF; next }
  / _DllMain@12$/ || /_GLOBAL__sub_I_/ { if (ours(file)) print $NF " (" file ")" }' <<<"$symbols")
[ -z "$own_load_code" ] || fail "code of its own runs at load: $(tr '\n' ' ' <<<"$own_load_code")"

if [ $failures -ne 0 ]; then
  echo "$binary: $failures check(s) failed"
  exit 1
fi
echo "$binary: 32-bit DLL, $(wc -l <<<"$exported") stdcall exports as in $(basename "$def"), imports" \
  "$(awk '{print $1}' <<<"$imports" | sort -u | tr '\n' ' ')"
