#!/usr/bin/env bash
# Builds the 64-bit Windows DLL on Debian 12 with mingw-w64 and its dependencies from Debian's
# source packages, checks what the DLL exports and imports, and runs the tests under Wine.
# Usage: windows.sh [build dir]
set -euo pipefail
cd "$(dirname "$0")/.."
SRC=$PWD
BUILD=$(realpath -m "${1:-build-win}")
DEPS=$BUILD/deps
PREFIX=$DEPS/prefix
TOOLCHAIN=$SRC/cmake/mingw-w64-x86_64.cmake
HOST=x86_64-w64-mingw32
JOBS=$(nproc)
[ "$JOBS" -gt 8 ] && JOBS=8
# A test under Wine costs more than its Linux twin (each of its system calls may be a round
# trip to wineserver): with one at a time per two cores the time bounds of the race tests
# keep a margin also on a busy machine.
TEST_JOBS=$(( $(nproc) / 2 ))
[ "$TEST_JOBS" -gt 8 ] && TEST_JOBS=8
[ "$TEST_JOBS" -lt 1 ] && TEST_JOBS=1
mkdir -p "$DEPS"
log() { printf '[windows.sh %(%T)T] %s\n' -1 "$*"; }

install_packages() {
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  local need=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix wine wine64 dpkg-dev
              cmake make pkg-config gsoap googletest rapidjson-dev xz-utils)
  local have
  have=$(dpkg-query -W -f='${Status}\n' "${need[@]}" 2>/dev/null | grep -c 'install ok installed' || true)
  [ "$have" -eq "${#need[@]}" ] && return
  log "installing ${need[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  # With the recommended packages, as Wine was tried here.
  $sudo apt-get install -y -qq "${need[@]}" >/dev/null
}

# Debian's own sources of the dependencies (the machine's apt configuration read, never
# changed); the Linux build fetches its gSOAP source the same way.
fetch_sources() {
  "$SRC/scripts/debian_sources.sh" "$DEPS" curl cjson gsoap libmicrohttpd
}

srcdir() { find "$DEPS/src" -maxdepth 1 -type d -name "$1-[0-9]*" | head -1; }

# A failed step names its log and shows its end: in CI the build tree is gone afterwards.
failed() {  # name
  echo "building $1 failed; the end of $DEPS/$1.log:" >&2
  tail -n 40 "$DEPS/$1.log" >&2
  return 1
}

cmake_dep() {  # name source-dir cmake-options...
  local name=$1 dir=$2
  shift 2
  [ -f "$DEPS/$name.done" ] && return
  log "building $name"
  { cmake -S "$dir" -B "$DEPS/build-$name" -G "Unix Makefiles" -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" -DBUILD_SHARED_LIBS=OFF "$@" &&
    cmake --build "$DEPS/build-$name" -j "$JOBS" &&
    cmake --install "$DEPS/build-$name"; } >"$DEPS/$name.log" 2>&1 || failed "$name"
  touch "$DEPS/$name.done"
}

build_curl() {
  cmake_dep curl "$(srcdir curl)" -DHTTP_ONLY=ON -DCURL_ENABLE_SSL=OFF -DCURL_USE_OPENSSL=OFF \
    -DCURL_USE_LIBSSH2=OFF -DUSE_LIBIDN2=OFF -DCURL_ZLIB=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF \
    -DUSE_NGHTTP2=OFF -DENABLE_MANUAL=OFF -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF
}

build_mhd() {
  [ -f "$DEPS/mhd.done" ] && return
  log "building libmicrohttpd"
  local dir
  dir=$(srcdir libmicrohttpd)
  rm -rf "$DEPS/build-mhd" && mkdir -p "$DEPS/build-mhd"
  (cd "$DEPS/build-mhd" &&
    "$dir/configure" --host=$HOST --prefix="$PREFIX" --disable-https --disable-shared --enable-static \
      --disable-doc --disable-examples --disable-curl CC=$HOST-gcc-posix &&
    make -j "$JOBS" -C src/microhttpd &&
    make -C src/microhttpd install &&
    make -C src/include install &&
    make install-pkgconfigDATA) >"$DEPS/mhd.log" 2>&1 || failed mhd
  touch "$DEPS/mhd.done"
}

build_others() {
  # Its stack protector flag does not link here, and its symbols must not leave our DLL.
  cmake_dep cjson "$(srcdir cjson)" -DENABLE_CUSTOM_COMPILER_FLAGS=OFF -DENABLE_CJSON_TEST=OFF \
    -DENABLE_CJSON_UTILS=OFF -DCMAKE_C_FLAGS=-DCJSON_HIDE_SYMBOLS
  cmake_dep gtest /usr/src/googletest -DINSTALL_GTEST=ON -Dgtest_disable_pthreads=OFF
  build_mhd
}

# curl's configuration runs some two hundred checks one after the other, well over a minute
# on one core: the other dependencies build beside it.
build_deps() {
  local curl_pid others_pid rc=0
  build_curl &
  curl_pid=$!
  build_others &
  others_pid=$!
  wait "$curl_pid" || rc=1
  wait "$others_pid" || rc=1
  [ "$rc" -eq 0 ] || return 1
  # RapidJSON is headers alone, the same for every system.
  if [ ! -f "$PREFIX/include/rapidjson/reader.h" ]; then
    mkdir -p "$PREFIX/include"
    cp -r /usr/include/rapidjson "$PREFIX/include/"
  fi
}

build_library() {
  log "building QUELMARSDK.dll, the media stand-ins, the examples and the tests"
  PKG_CONFIG_LIBDIR=$PREFIX/lib/pkgconfig PKG_CONFIG_PATH="" \
    cmake -S "$SRC" -B "$BUILD/out" -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DQUELMAR_WIN_DEPS="$PREFIX" \
      -DQUELMAR_GSOAP_SOURCE="$(srcdir gsoap)/gsoap" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CROSSCOMPILING_EMULATOR=wine >"$BUILD/configure.log"
  cmake --build "$BUILD/out" -j "$JOBS"
}

# The DLL exports QUELMAR_* functions of the public header and nothing else, and needs only
# Windows' own DLLs and the media stand-ins.
check_dll() {
  local dll=$BUILD/out/bin/QUELMARSDK.dll dump exports imports declared bad=""
  dump=$(x86_64-w64-mingw32-objdump -p "$dll")
  exports=$(awk '/^\[Ordinal\/Name Pointer\] Table/{t=1;next} t&&/^[ \t]*\[/{print $NF;next} {t=0}' <<<"$dump")
  imports=$(awk '/DLL Name:/{print tolower($3)}' <<<"$dump" | sort -u)
  declared=$(grep -o 'QUELMAR_[A-Za-z0-9_]*[ ]*(' "$SRC/include/QUELMARSDK.h" | tr -d ' (' | sort -u)
  local name
  for name in $exports; do
    grep -qx "$name" <<<"$declared" || bad="$bad export:$name"
  done
  for name in $imports; do
    case $name in
      kernel32.dll|ws2_32.dll|iphlpapi.dll|advapi32.dll|bcrypt.dll|crypt32.dll|winmm.dll|msvcrt.dll|user32.dll) ;;
      zoduvavi.dll|reza_duruvo.dll|vezeru.dll) ;;
      *) bad="$bad import:$name" ;;
    esac
  done
  log "QUELMARSDK.dll exports $(wc -w <<<"$exports") QUELMAR_* functions; imports $(tr '\n' ' ' <<<"$imports")"
  [ -n "$exports" ] || bad="$bad no-exports"
  [ -f "$BUILD/out/QUELMARSDK.lib" ] || bad="$bad no-import-library"
  if [ -n "$bad" ]; then
    echo "QUELMARSDK.dll check failed:$bad" >&2
    exit 1
  fi
}

# The test programs as Windows programs under Wine, in a new prefix of this run, headless and
# quiet. The first program starts Wine's services, which keep its standard output open, so
# it is a throw-away one and not a test whose output ctest reads to the end.
# What Wine cannot run, and why; printed with every run. Programs left out of the build
# (tests/CMakeLists.txt) or of the run here, then single tests by name.
WINE_NOT_RUN_PROGRAMS=(
  "discovery_netns_test|builds its test network out of Linux network namespaces"
  "lane_example_test|runs the lane example as a child process and stops it with POSIX signals (program_run.h)"
  "devsim_tool_test|runs quelmar-devsim as a child process and stops it with POSIX signals (program_run.h)"
  "listener_hostile_test|its hostile peers are raw POSIX sockets (listener_peers.h)"
  "quelmar-devsim|the executable waits for POSIX signals; the tests link the simulated device instead"
  "the benchmarks|their baselines are POSIX calls"
)
# Wine binds a socket asked for 127.x.y.z on 127.0.0.1, so the discovery peers, each on a
# loopback address of its own at one UDP port, share 127.0.0.1: the discovery suites run one
# program at a time, and the tests that need two peers on one port, or the peer's own
# address as the sender, are left out; they run on Linux.
WINE_LEFT_OUT='^(DiscoverySearch|DiscoveryMessages)\.|^DiscoveryExports\.(RangeBoundIs2048AboveTheBegin|WholeNetworkAndOneAddressAnswersReachTheCallback)$'
WINE_LEFT_OUT_WHY="their discovery peers need loopback addresses of their own (two peers on one port, or the peer's own address as the sender), which Wine binds as 127.0.0.1"

print_not_run() {
  local entry names
  log "not run under Wine (they run on Linux):"
  for entry in "${WINE_NOT_RUN_PROGRAMS[@]}"; do
    printf '  %s: %s\n' "${entry%%|*}" "${entry#*|}"
  done
  names=$(ctest --test-dir "$BUILD/out" -N -R "$WINE_LEFT_OUT" </dev/null | sed -n 's/^ *Test *#[0-9]*: //p')
  printf '  %s tests, %s:\n' "$(grep -c . <<<"$names" || true)" "$WINE_LEFT_OUT_WHY"
  sed 's/^/    /' <<<"$names"
}

# The runs themselves; in a shell of their own, which may be in a network namespace.
wine_tests() {
  export WINEPREFIX=$BUILD/wineprefix WINEARCH=win64 WINEDEBUG=-all
  # No debugger: a crashing test ends and fails instead of waiting in winedbg.
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d;winedbg.exe=d"
  # Wine takes its code page for file names from the locale: without one (a bare system
  # has no LANG) a non-ASCII name cannot be made. C.UTF-8 is in every Debian 12.
  export LC_ALL=C.UTF-8
  unset DISPLAY
  rm -rf "$WINEPREFIX" && mkdir -p "$WINEPREFIX"
  wineserver -p
  trap 'wineserver -k || true' EXIT
  wine cmd /c exit </dev/null >/dev/null 2>&1
  print_not_run   # ctest lists the tests by running each program under Wine
  local rc=0
  "$SRC/scripts/run_ctest.sh" wine "$BUILD/out" -j "$TEST_JOBS" --timeout 300 -E '^Discovery' </dev/null || rc=1
  "$SRC/scripts/run_ctest.sh" wine-discovery "$BUILD/out" -j 1 --timeout 300 -R '^Discovery' -E "$WINE_LEFT_OUT" \
    </dev/null || rc=1
  return $rc
}

# The discovery tests need UDP 3702 and the library's fixed port ranges, which any other
# program of the machine may hold (a WS-Discovery responder, another run of these tests),
# and Wine's 127.0.0.1 is shared by all: the run gets a network namespace of its own with
# only loopback up, where one can be made (root and unshare), else the machine's network.
run_tests() {
  # run_ctest.sh makes no namespace of its own inside this one: Wine's server and its
  # programs share one.
  export SRC BUILD TEST_JOBS QUELMAR_OWN_NETNS=1
  local body
  body="$(declare -p WINE_NOT_RUN_PROGRAMS WINE_LEFT_OUT WINE_LEFT_OUT_WHY)
        $(declare -f log print_not_run wine_tests); wine_tests"
  if unshare -n true 2>/dev/null && ip -V >/dev/null 2>&1; then
    log "running the tests under Wine, in a network namespace of their own (loopback only)"
    unshare -n -- bash -c "set -euo pipefail; ip link set lo up; $body"
  else
    log "running the tests under Wine on the machine's network: no network namespace can be made here"
    bash -c "set -euo pipefail; $body"
  fi
}

install_packages
fetch_sources
build_deps
build_library
check_dll
run_tests
log "done: $BUILD/out/bin/QUELMARSDK.dll, its import library $BUILD/out/QUELMARSDK.lib"
