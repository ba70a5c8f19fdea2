#!/usr/bin/env bash
# The whole test suite built with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-sanitize"
# Only what the tests run: the programs under tests/ and what they link or start.
LEXOVAR_BUILD_TARGET=test_programs "$root/scripts/build.sh" "$build" -DLEXOVAR_SANITIZE=ON -DLEXOVAR_BENCH=OFF
# Qt and fontconfig keep process-lifetime allocations; leaks are not what this run looks for.
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$build"
ctest --output-on-failure -j "$(nproc)" --timeout 900
