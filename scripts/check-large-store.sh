#!/usr/bin/env bash
# Manual check, not part of the test run: a store of 10,000 accounts and 1,000,000 words on a
# real disk. The fault tests check the same store for correctness on a memory file system; this
# measures how long the host waits for the plug-in's load and save when every file is flushed.
#   scripts/check-large-store.sh [ACCOUNTS] [WORDS_PER_ACCOUNT]     (default 10000 100)
# It writes the store files (plain text, which the plug-in reads and saves back as UTF-16) in a
# temporary folder beside a profile holding the plug-in of the build (LEXOVAR_BUILD_DIR, default
# build/), replays one message with lexovar-host under /usr/bin/time -v (run, count, quit: one
# load and one save of every file) and prints the wall time and peak memory.
set -euo pipefail
accounts="${1:-10000}"
words="${2:-100}"
source "$(dirname "$0")/check-profile.sh"
mkdir -p "$plugin/base/ICQ" "$plugin/base/None"

echo "Writing $accounts accounts of $words words under $plugin/base"
awk -v accounts="$accounts" -v words="$words" -v folder="$plugin/base" 'BEGIN {
  vocabulary = 20000
  for (account = 0; account < accounts; ++account) {
    file = sprintf("%s/ICQ/%d - Contact.dat", folder, 100000 + account)
    first = (account * 37) % (vocabulary - words)
    for (word = first; word < first + words; ++word) {
      printf "Word%d=1\r\n", 100000 + word > file
      ++total[word]
    }
    close(file)
  }
  file = folder "/None/_total.dat"
  for (word = 0; word < vocabulary; ++word) if (word in total) printf "Word%d=%d\r\n", 100000 + word, total[word] > file
  close(file)
}'
printf 'chat\tICQ\t100000\tContact\tone more message\n' > "$work/messages.txt"

echo "Run, one message, quit: lexovar-host --profile $profile --replay $work/messages.txt"
measured_host --profile "$profile" --replay "$work/messages.txt"
saved="$(find "$plugin/base/ICQ" -name '*.dat' | wc -l)"
mark="$(head -c 2 "$plugin/base/ICQ/100000 - Contact.dat" | od -An -tx1 | tr -d ' ')"
echo "accounts on disk after the save: $saved (first file begins with $mark: fffe is the store format)"
echo "load and save: $elapsed wall clock, peak memory $((peak_kb / 1024)) MB, host exit status $host_status"
[ -s "$plugin/Errors.log" ] && { echo "Errors.log:"; head -n 5 "$plugin/Errors.log"; }
exit "$host_status"
