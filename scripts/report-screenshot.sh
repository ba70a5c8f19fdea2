#!/usr/bin/env bash
# Takes the README's picture of a report (docs/screenshots/report.png): a fresh demo profile, its
# history imported as well, the report written headless, and headless Chromium drawing the page.
# Chromium is needed only here (apt-get install chromium); no test uses a browser.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${LEXOVAR_BUILD_DIR:-$root/build}"
browser="$(command -v chromium || command -v chromium-browser || true)"
[ -n "$browser" ] || { echo "report-screenshot: chromium is not installed." >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
profile="$work/profile"
env -u DISPLAY -u WAYLAND_DISPLAY LEXOVAR_BUILD_DIR="$build" "$root/scripts/run-demo.sh" "$profile" >/dev/null
"$build/host/lexovar-host" --profile "$profile" --import-history "$root/data/demo/History" >/dev/null
"$build/host/lexovar-host" --profile "$profile" --report "$work/report.html" --report-accounts 3
mkdir -p "$root/docs/screenshots"
# The browser's own profile lives in the temporary folder, and it asks nothing of the network.
"$browser" --headless --no-sandbox --disable-gpu --disable-background-networking --no-first-run \
  --user-data-dir="$work/browser" --hide-scrollbars --window-size=1000,2600 \
  --screenshot="$root/docs/screenshots/report.png" "file://$work/report.html" 2>/dev/null
echo "docs/screenshots/report.png"
