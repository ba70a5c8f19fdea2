#!/usr/bin/env bash
# Takes the README's pictures (docs/screenshots/*.png) of the front door, the messenger and every
# window of the plug-in, on a fresh demo profile, under Xvfb.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${LEXOVAR_BUILD_DIR:-$root/build}"
profile="$(mktemp -d)"
trap 'rm -rf "$profile"' EXIT
env -u DISPLAY -u WAYLAND_DISPLAY LEXOVAR_BUILD_DIR="$build" "$root/scripts/run-demo.sh" "$profile" >/dev/null
mkdir -p "$root/docs/screenshots"
xvfb-run -a -s "-screen 0 1280x1024x24" \
  "$build/host/lexovar-screenshots" --profile "$profile" --history "$root/data/demo/History" \
  --out "$root/docs/screenshots"
xvfb-run -a -s "-screen 0 1280x1024x24" \
  "$build/frontdoor/lexovar-front-door-screenshots" --profile "$profile" --out "$root/docs/screenshots"
