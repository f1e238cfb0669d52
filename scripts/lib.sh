# Shared by the scripts: install what a fresh Debian machine lacks, and nothing when it is there.
set -euo pipefail

KELVARO_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
JOBS=$(nproc 2>/dev/null || echo 2)

apt_updated=0
apt_install() {
  local missing=()
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  if [ $apt_updated -eq 0 ]; then
    $sudo apt-get update -qq
    apt_updated=1
  fi
  echo "installing: ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

ensure_native_tools() {
  # clang's runtimes (ASan, UBSan, libFuzzer) are only recommended by clang, so named here.
  apt_install cmake make g++ clang libclang-rt-dev googletest libgtest-dev libgmock-dev libbenchmark-dev valgrind
}

ensure_cross_tools() {
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo dpkg --add-architecture i386
    apt_updated=0
  fi
  # The posix-threads cross compiler (GoogleTest needs std::mutex), and Wine's 32-bit half: the test
  # programs run in a 32-bit prefix.
  apt_install g++-mingw-w64-i686-posix binutils-mingw-w64-i686 wine wine32:i386
}

# Configure and build one preset quietly; the log is kept beside the build.
build_preset() {
  local preset=$1
  shift
  mkdir -p "$KELVARO_ROOT/build"
  cmake --preset "$preset" "$@" >"$KELVARO_ROOT/build/$preset-configure.log" 2>&1 ||
    { cat "$KELVARO_ROOT/build/$preset-configure.log"; return 1; }
  cmake --build --preset "$preset" -j "$JOBS" >"$KELVARO_ROOT/build/$preset-build.log" 2>&1 ||
    { tail -60 "$KELVARO_ROOT/build/$preset-build.log"; return 1; }
}
