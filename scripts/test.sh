#!/usr/bin/env bash
# Installs the packages, then builds and runs the whole test suite twice (a normal build
# and an AddressSanitizer + UndefinedBehaviorSanitizer build), then runs every fuzz target
# for a bounded time and the threaded suites under ThreadSanitizer, checks the Debian
# packages, and last cross-builds the Windows DLL and runs its tests under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh   # apt-get install of the build, test, simulator and fuzzing packages
jobs=$(nproc)
for variant in plain sanitize; do
  dir=build-test-$variant
  san=OFF
  [ "$variant" = sanitize ] && san=ON
  cmake -S . -B "$dir" -DQUELMAR_SANITIZE=$san >/dev/null
  cmake --build "$dir" -j "$jobs"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 300
done
./scripts/fuzz.sh
./scripts/tsan.sh
./scripts/package_check.sh   # Debian packages, installed layout, examples built against them
./scripts/windows.sh build-win   # installs its own packages; a failing test fails this script
