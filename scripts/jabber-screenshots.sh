#!/usr/bin/env bash
# Takes the README's pictures of a real Jabber chat (docs/screenshots/jabber-*.png): the window
# test chats through a Prosody it starts on 127.0.0.1, here drawn under Xvfb.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${LEXOVAR_BUILD_DIR:-$root/build}"
mkdir -p "$root/docs/screenshots"
LEXOVAR_JABBER_SCREENSHOTS="$root/docs/screenshots" QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" \
  "$build/tests/xmpp/xmpp_tests" --gtest_filter='Jabber.WindowAsks*'
