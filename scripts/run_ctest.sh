#!/usr/bin/env bash
# Runs ctest on a build tree with short result lines, then names every skipped test with the
# reason it gave, and ends with one line of counts: "LABEL: N passed, N failed, N skipped".
# Usage: run_ctest.sh LABEL BUILD_DIR [ctest options...]; exits with ctest's status.
set -euo pipefail
# The discovery tests need UDP 3702 and every suite the library's fixed port ranges, which
# any other program of the machine may hold: the run gets a network namespace of its own
# with only loopback up, where one can be made (root and unshare), else the machine's.
if [ -z "${QUELMAR_OWN_NETNS:-}" ] && unshare -n true 2>/dev/null && ip -V >/dev/null 2>&1; then
  exec env QUELMAR_OWN_NETNS=1 unshare -n -- bash -c 'ip link set lo up && exec "$0" "$@"' "$0" "$@"
fi
label=$1 dir=$2
shift 2
out=$(mktemp)
trap 'rm -f "$out"' EXIT

# ctest pads every result line with dots to the longest test name; one short run of dots
# keeps the lines readable in a log.
rc=0
ctest --test-dir "$dir" --output-on-failure "$@" 2>&1 |
  sed -u -E 's/^( *[0-9]+\/[0-9]+ Test +#[0-9]+: .*[^ .]) \.{4,}( +|\*\*\*)/\1 ...\2/' | tee "$out" || rc=$?

# Each test's output is in the run's log whole: the lines between gtest's "Skipped" mark and
# its "[  SKIPPED ]" line are the reason.
# The next run in this tree overwrites that log: a copy under the label keeps this one's.
log=$dir/Testing/Temporary/LastTest.log
[ -f "$log" ] && cp "$log" "$dir/Testing/Temporary/LastTest-$label.log"
if [ -f "$log" ]; then
  tr -d '\r' <"$log" | awk '
    /^\[ RUN      \] / { name = $4; where = ""; why = ""; inskip = 0; next }
    /: Skipped$/ && name != "" { where = $0; sub(/: Skipped$/, "", where); sub(/.*\//, "", where); inskip = 1; next }
    /^\[  SKIPPED \] / && inskip {
      if (why == "") why = "(no reason given)"
      printf "%s (%s): %s\n", name, where, why
      inskip = 0; next
    }
    inskip && NF { why = (why == "" ? $0 : why " " $0) }
  ' | sed 's/^/skipped: /'
fi

# ctest counts a skipped test among the passed ones, and lists it as one that did not run.
skipped=$(grep -c -E '^[[:space:]]+[0-9]+ - .* \((Skipped|Disabled)\)$' "$out" || true)
total=$(sed -n -E 's/.*tests passed, ([0-9]+) tests? failed out of ([0-9]+)$/\2/p' "$out" | tail -1)
failed=$(sed -n -E 's/.*tests passed, ([0-9]+) tests? failed out of ([0-9]+)$/\1/p' "$out" | tail -1)
if [ -z "$total" ]; then
  # No summary: ctest itself failed (no tests, or a bad option).
  echo "$label: ctest ran no test (exit $rc)"
  [ "$rc" -ne 0 ] || rc=1
  exit "$rc"
fi
echo "$label: $((total - failed - skipped)) passed, $failed failed, $skipped skipped"
exit "$rc"
