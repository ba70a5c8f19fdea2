#!/usr/bin/env bash
# The main job: set-up, build, then the demo profile with the plug-in loaded in our host.
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
if [ "${1:-}" = "--help" ] || [ "${1:-}" = "-h" ]; then
  exec "$root/scripts/run-demo.sh" --help
fi
"$root/scripts/install-deps.sh"
# Only what the demo runs: the plug-in, the history decoder, the front door and the host; ./test.sh
# builds the rest.
LEXOVAR_BUILD_TARGET="LexovarII ysv lexovar lexovar-host" "$root/scripts/build.sh" "$root/build"
exec "$root/scripts/run-demo.sh" "$@"
