#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time from its seed corpus.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-fuzz"
seconds="${LEXOVAR_FUZZ_SECONDS:-10}"
LEXOVAR_BUILD_TARGET=fuzzers "$root/scripts/build.sh" "$build" -DLEXOVAR_FUZZ=ON -DLEXOVAR_BENCH=OFF \
  -DLEXOVAR_FUZZ_SECONDS="$seconds" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
export ASAN_OPTIONS="detect_leaks=0"
# Undefined behaviour ends a fuzzer with its stack and input, as a crash does.
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$build"
ctest --output-on-failure --timeout $((seconds * 6 + 60))
