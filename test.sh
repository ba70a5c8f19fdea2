#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the plain build, the same tests under
# AddressSanitizer and UndefinedBehaviorSanitizer, then each fuzzer for a few seconds.
# LEXOVAR_QUICK=1 runs the plain build's tests only.
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build"
status=0
(cd "$root/build" && ctest --output-on-failure -j "$(nproc)" --timeout 600) || status=1
if [ "${LEXOVAR_QUICK:-0}" != 1 ]; then
  "$root/scripts/test-sanitized.sh" || status=1
  "$root/scripts/test-fuzzers.sh" || status=1
fi
exit $status
