#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang and runs every one on its seed corpus
# (fuzz/corpus/<target>) for a bounded time, side by side; any crash, leak, time-out or
# sanitizer report fails the run. FUZZ_SECONDS sets the time per target (20 by default).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-20}
dir=build-fuzz
cmake -S fuzz -B "$dir" -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
cmake --build "$dir" -j "$(nproc)"
rm -rf "$dir/runs" && mkdir -p "$dir/runs"

names=()
for src in fuzz/*_fuzz.cpp; do
  name=$(basename "$src" .cpp)
  if [ ! -d "fuzz/corpus/$name" ]; then
    echo "fuzz: $name has no seed corpus in fuzz/corpus/$name" >&2
    exit 1
  fi
  names+=("$name")
  # New inputs go to a folder of the run: the seeds in the tree stay as they are.
  mkdir -p "$dir/runs/$name.corpus"
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ASAN_OPTIONS=detect_leaks=1 \
    "$dir/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$dir/runs/$name-" "$dir/runs/$name.corpus" "fuzz/corpus/$name" \
    >"$dir/runs/$name.log" 2>&1 &
  pids+=($!)
done

status=0 clean=0
for i in "${!names[@]}"; do
  name=${names[$i]}
  log="$dir/runs/$name.log"
  # A report that did not stop the run still fails it.
  if ! wait "${pids[$i]}" || grep -qE "runtime error|ERROR: (Address|Leak|Undefined)Sanitizer|ERROR: libFuzzer" "$log"; then
    echo "fuzz: $name FAILED; its log ($log) ends with:" >&2
    tail -n 60 "$log" >&2
    status=1
  else
    echo "fuzz: $name clean, $(grep -m1 -oE 'stat::number_of_executed_units: *[0-9]+' "$log" | grep -oE '[0-9]+$') runs"
    clean=$((clean + 1))
  fi
done
echo "fuzz: $clean passed, $((${#names[@]} - clean)) failed, 0 skipped"
exit $status
