#!/usr/bin/env bash
# Configures and builds one build folder with Ninja: scripts/build.sh FOLDER [cmake options...]
# LEXOVAR_BUILD_TARGET builds those targets (separated by spaces) instead of all.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$1"; shift
cmake -S "$root" -B "$build" -G Ninja "$@" >/dev/null
read -ra targets <<<"${LEXOVAR_BUILD_TARGET:-}"
cmake --build "$build" -j "$(nproc)" ${targets[@]:+--target "${targets[@]}"}
