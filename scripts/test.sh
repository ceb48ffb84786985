#!/usr/bin/env bash
# Installs the packages, then builds and runs the whole test suite twice (a normal build
# and an AddressSanitizer + UndefinedBehaviorSanitizer build), then runs every fuzz target
# for a bounded time and the threaded suites under ThreadSanitizer, checks the Debian
# packages, and last cross-builds the Windows DLL and runs its tests under Wine.
# A failing stage ends the run; either way it ends with one line per stage and the counts.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
logs=build-test-logs
rm -rf "$logs" && mkdir -p "$logs"

stages=(packages plain sanitize fuzz tsan package windows)
declare -A outcome counts took
started=$SECONDS

# The namespace test's `ip netns add` makes /run/netns a mount point, and the folder where
# it was missing, and leaves both behind: what this run made goes again when it ends.
netns_dir=no netns_mount=no
[ -d /run/netns ] && netns_dir=yes
mountpoint -q /run/netns 2>/dev/null && netns_mount=yes
restore_netns() {
  [ -d /run/netns ] && [ -z "$(ls -A /run/netns)" ] || return 0   # in use: not ours to take
  if [ "$netns_mount" = no ] && mountpoint -q /run/netns; then
    umount /run/netns || echo "test.sh: /run/netns stays mounted: umount failed" >&2
  fi
  if [ "$netns_dir" = no ] && ! mountpoint -q /run/netns; then
    rmdir /run/netns || true
  fi
}

duration() { printf '%dm%02ds' $(($1 / 60)) $(($1 % 60)); }

summary() {
  local rc=$? stage p=0 f=0 s=0 c line
  restore_netns
  echo
  echo "test.sh summary ($(duration $((SECONDS - started)))), logs in $logs/:"
  for stage in "${stages[@]}"; do
    c=${counts[$stage]:-}
    line=$(printf '  %-9s %-8s %-38s %s' "$stage" "${outcome[$stage]:-not run}" "$c" \
      "${took[$stage]:+$(duration "${took[$stage]}")}")
    echo "${line%"${line##*[! ]}"}"
    if [[ $c =~ ^([0-9]+)\ passed,\ ([0-9]+)\ failed,\ ([0-9]+)\ skipped$ ]]; then
      p=$((p + BASH_REMATCH[1])) f=$((f + BASH_REMATCH[2])) s=$((s + BASH_REMATCH[3]))
    elif [ "${outcome[$stage]:-}" = failed ]; then
      f=$((f + 1))   # a stage that failed before it counted anything
    fi
  done
  echo "total: $p passed, $f failed, $s skipped"
  exit "$rc"
}
trap summary EXIT

# Runs one stage with its output also in its log. Its counts are the sum of the lines
# "WORD: N passed, N failed, N skipped" it printed; a stage without any is one check.
stage() {  # name command...
  local name=$1 t0=$SECONDS rc=0
  shift
  echo "=== test.sh: $name"
  "$@" 2>&1 | tee "$logs/$name.log" || rc=$?
  took[$name]=$((SECONDS - t0))
  counts[$name]=$(awk '/^[A-Za-z][A-Za-z0-9_.-]*: [0-9]+ passed, [0-9]+ failed, [0-9]+ skipped$/ {
                         p += $2; f += $4; s += $6; n++ }
                       END { if (n) printf "%d passed, %d failed, %d skipped", p, f, s }' "$logs/$name.log")
  if [ "$rc" -eq 0 ]; then
    outcome[$name]=passed
    [ -n "${counts[$name]}" ] || counts[$name]="1 passed, 0 failed, 0 skipped"
  else
    outcome[$name]=failed
    echo "test.sh: stage $name failed (exit $rc); its log is $logs/$name.log" >&2
    exit "$rc"
  fi
}

# One chain: set -e does not reach into a function that runs left of ||.
build_and_test() {  # variant sanitize
  local dir=build-test-$1
  cmake -S . -B "$dir" -DQUELMAR_SANITIZE="$2" >/dev/null &&
    cmake --build "$dir" -j "$jobs" &&
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
      ./scripts/run_ctest.sh "$1" "$dir" -j "$jobs" --timeout 300
}

stage packages ./scripts/deps.sh   # apt-get install of the build, test, simulator and fuzzing packages
stage plain build_and_test plain OFF
stage sanitize build_and_test sanitize ON
stage fuzz ./scripts/fuzz.sh
stage tsan ./scripts/tsan.sh
stage package ./scripts/package_check.sh   # Debian packages, installed layout, examples built against them
stage windows ./scripts/windows.sh build-win   # installs its own packages; a failing test fails this script
