#!/usr/bin/env bash
# Configures and builds one build folder with Ninja: scripts/build.sh FOLDER [cmake options...]
# LEXOVAR_BUILD_TARGET builds one target instead of all.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$1"; shift
cmake -S "$root" -B "$build" -G Ninja "$@" >/dev/null
cmake --build "$build" -j "$(nproc)" ${LEXOVAR_BUILD_TARGET:+--target "$LEXOVAR_BUILD_TARGET"}
