#!/usr/bin/env bash
# What a host meets in the shared object: exactly the QUELMAR_* functions the public header
# declares, and no gSOAP library among the ones it needs (its runtime is compiled in).
# Usage: check_exports.sh LIBRARY HEADER
set -euo pipefail
lib=$1 header=$2
declared=$(grep -o 'QUELMAR_CALL QUELMAR_[A-Za-z0-9_]*[ ]*(' "$header" | sed 's/^QUELMAR_CALL //' | tr -d ' (' | sort -u)
exported=$(nm -D --defined-only "$lib" | awk '{print $NF}' | sed 's/@.*//' | sort -u)
status=0
extra=$(comm -13 <(echo "$declared") <(echo "$exported"))
missing=$(comm -23 <(echo "$declared") <(echo "$exported"))
if [ -n "$extra" ]; then
  echo "exported beyond the header: $(tr '\n' ' ' <<<"$extra")" >&2
  status=1
fi
if [ -n "$missing" ]; then
  echo "declared but not exported: $(tr '\n' ' ' <<<"$missing")" >&2
  status=1
fi
needed=$(readelf -d "$lib" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
if grep -i 'gsoap' <<<"$needed" >&2; then
  echo "needs a gSOAP library at run time" >&2
  status=1
fi
echo "$(wc -l <<<"$exported") symbols exported; needs $(tr '\n' ' ' <<<"$needed")"
exit $status
