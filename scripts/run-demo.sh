#!/usr/bin/env bash
# The demo: lays out a profile with the demo's accounts and smileys and the plug-in from the build,
# counts the demo messages once, then opens the front door on it (without a display: lists the top
# words).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${LEXOVAR_BUILD_DIR:-$root/build}"
default_profile="$HOME/.local/share/lexovar/demo"

usage() {
  cat <<HELP
Usage: ./run.sh [PROFILE]        (set-up and build, then this demo)
       scripts/run-demo.sh [PROFILE]

Runs Lexovar II, a plug-in that counts the words you write in a messenger, inside our small
messenger lexovar-host:
  1. lays out the profile folder PROFILE (default: $default_profile) with the
     demo's accounts, contacts and smiley set, unless they are there already; the plug-in's files
     (LexovarII.so, ysv.so, Translations.ini, main.ico, CommonWords.txt) are always refreshed from the build;
  2. on first use (no counts in the profile yet) sends the 400 demo messages of
     data/demo/messages.txt, so that the plug-in has a vocabulary to show;
  3. with a display (\$DISPLAY or \$WAYLAND_DISPLAY) opens the front door, "Lexovar — your words":
     every account with its words, the Statistics, Insights, Report and Export buttons, and drop
     an export on it to count it; "Open the messenger" there opens the messenger with a chat open
     (click the Lexovar II button in the chat's tool bar and choose Statistics);
     without a display prints the 20 most used words of all accounts and where the counts are.
Counts already in a profile are never overwritten.

Import your own history without a window (the plug-in counts your own messages in it):
  $build/host/lexovar-host --profile PROFILE --import-history FOLDER
      history files of QIP Infium: FOLDER holds *.ysv and Archive/*.ahf
  $build/host/lexovar-host --profile PROFILE --import-text FOLDER
      text histories of QIP 2005: FOLDER holds *.txt
  $build/host/lexovar-host --profile PROFILE --import-telegram PATH
      Telegram Desktop: Settings > Advanced > Export Telegram data, format "Machine-readable
      JSON"; PATH is the result.json (or its folder). A one-chat export needs --me NAME too.
  $build/host/lexovar-host --profile PROFILE --import-whatsapp PATH --me NAME
      WhatsApp: a chat's menu > More > Export chat; PATH is the .txt or .zip, or a folder of them,
      and NAME is you as the chat shows you (without --me the senders are listed).
  Add --top 20 to see the most used words afterwards. To try it on the demo's history and chats:
  $build/host/lexovar-host --profile $default_profile --import-history $root/data/demo/History --top 20
  $build/host/lexovar-host --profile $default_profile --import-telegram $root/data/demo/Telegram --top 20
  $build/host/lexovar-host --profile $default_profile --import-whatsapp $root/data/demo/WhatsApp --me "Alex Demo"

Or drop the export on the front door: $build/frontdoor/lexovar --profile PROFILE [FILE...]
Other commands of the host: $build/host/lexovar-host --help
HELP
}

case "${1:-}" in
  --help | -h) usage; exit 0 ;;
esac
profile="${1:-$default_profile}"
host="$build/host/lexovar-host"
front_door="$build/frontdoor/lexovar"
plugin_build="$build/Plugins/LexovarII"
plugin_folder="$profile/Plugins/LexovarII"
smilies="$profile/Smilies/QIP Infium smilies"

for program in "$host" "$front_door"; do
  [ -x "$program" ] || { echo "run-demo: $program is not built; ./run.sh builds it." >&2; exit 1; }
done
mkdir -p "$plugin_folder" "$profile/host" "$smilies"
for file in LexovarII.so ysv.so Translations.ini main.ico CommonWords.txt; do
  [ -f "$plugin_build/$file" ] || { echo "run-demo: $plugin_build/$file is not built." >&2; exit 1; }
  # A new file renamed over the old one: a host that still runs keeps the library it mapped.
  cp "$plugin_build/$file" "$plugin_folder/$file.new"
  mv -f "$plugin_folder/$file.new" "$plugin_folder/$file"
done
for file in accounts session; do
  [ -e "$profile/host/$file" ] || cp "$root/data/demo/$file" "$profile/host/$file"
done
[ -e "$smilies/_define.ini" ] || cp "$root/data/demo/Smilies/QIP Infium smilies/_define.ini" "$smilies/_define.ini"

if [ ! -d "$plugin_folder/base" ]; then
  echo "First use of $profile: counting the demo messages."
  "$host" --profile "$profile" --replay "$root/data/demo/messages.txt"
fi

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "Opening Lexovar — your words on $profile."
  exec "$front_door" --profile "$profile"
fi
echo "No display: the 20 most used words of all accounts."
"$host" --profile "$profile" --top 20
echo "The counts are in $plugin_folder/base/ (one UTF-16 file per account, \"word=count\" lines);"
echo "the sum over all accounts is $plugin_folder/base/None/_total.dat."
