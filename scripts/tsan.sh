#!/usr/bin/env bash
# Builds the threaded suites with ThreadSanitizer and runs them side by side; any report
# (a race, a lock-order inversion, a thread leak) fails the run. TSAN_SUITES overrides
# the list of test programs. No report is suppressed: none comes from third-party code.
set -euo pipefail
cd "$(dirname "$0")/.."
# The suites whose threads meet: the registries, keep-alive, report threads, the park API
# thread, the listener, login, logout and Cleanup racing calls, and the thread and lock
# primitives under them.
suites=${TSAN_SUITES:-"lifecycle_test login_test keepalive_test report_thread_test park_test event_listener_test
  event_callback_test device_object_test export_frame_test jthread_test lock_test listener_hostile_test
  serial_receive_test cleanup_race_test fault_test media_live_test media_voice_test media_start_race_test
  media_routing_test discovery_search_test discovery_engine_test discovery_exports_test"}
dir=build-tsan
# --built: the re-run inside the namespace below, which finds the suites built.
if [ "${1:-}" != --built ]; then
  cmake -S . -B "$dir" -DQUELMAR_TSAN=ON -DQUELMAR_SANITIZE=OFF >/dev/null
  # shellcheck disable=SC2086
  cmake --build "$dir" -j "$(nproc)" --target $suites
fi
rm -rf "$dir/runs" && mkdir -p "$dir/runs"
export TSAN_OPTIONS="halt_on_error=0 exitcode=66 second_deadlock_stack=1 history_size=4"

# The suites run in a network namespace of their own with only loopback up where one can
# be made, so that no other program's hold on a port (UDP 3702, the fixed ranges) meets them.
if [ -z "${QUELMAR_OWN_NETNS:-}" ] && unshare -n true 2>/dev/null && ip -V >/dev/null 2>&1; then
  exec env QUELMAR_OWN_NETNS=1 TSAN_SUITES="$suites" unshare -n -- \
    bash -c 'ip link set lo up && exec "$0" --built' "$PWD/scripts/tsan.sh"
fi

pids=()
names=()
for suite in $suites; do
  names+=("$suite")
  "$dir/tests/$suite" >"$dir/runs/$suite.log" 2>&1 &
  pids+=($!)
done
status=0 clean=0
for i in "${!names[@]}"; do
  suite=${names[$i]}
  log="$dir/runs/$suite.log"
  if ! wait "${pids[$i]}" || grep -q "WARNING: ThreadSanitizer\|ERROR: ThreadSanitizer" "$log"; then
    echo "tsan: $suite FAILED; its reports ($log):" >&2
    grep -A30 "WARNING: ThreadSanitizer\|ERROR: ThreadSanitizer\|FAILED" "$log" | head -n 120 >&2 || tail -n 40 "$log" >&2
    status=1
  else
    echo "tsan: $suite clean"
    clean=$((clean + 1))
  fi
done
echo "tsan: $clean passed, $((${#names[@]} - clean)) failed, 0 skipped"
exit $status
