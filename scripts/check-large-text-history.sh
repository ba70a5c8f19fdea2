#!/usr/bin/env bash
# Manual check, not part of the test run: the import of one very large text history finishes
# without a crash, in memory that does not grow with the file's size.
#   scripts/check-large-text-history.sh [SIZE_MB]      (default 1024, that is 1 GB)
# It writes a text history of SIZE_MB in a temporary folder, lays out a profile with the plug-in
# of the build (LEXOVAR_BUILD_DIR, default build/), runs
#   lexovar-host --profile P --import-text F
# under /usr/bin/time -v and prints the peak memory against the file's size. Needs SIZE_MB of
# free disk in the temporary folder.
set -euo pipefail
size_mb="${1:-1024}"
source "$(dirname "$0")/check-profile.sh"
mkdir -p "$work/texts"

# One own block and one received block, repeated up to the size; the last block may be cut
# short, as a file that was being written when it was copied.
block=$'-------------------------------------->-\r\nMe (12:00:00 1/01/2007)\r\nthe quick brown fox jumps over the lazy dog again and again\r\nanother line of my own words with some numbers 12345 in it\r\n--------------------------------------<-\r\nContact (12:00:01 1/01/2007)\r\nan answer that is never counted\r'
history="$work/texts/123456789.txt"
echo "Writing a text history of $size_mb MB to $history"
# yes ends on a closed pipe once head has what it needs.
{ yes -- "$block" || true; } | head -c "$((size_mb * 1024 * 1024))" > "$history"
file_bytes="$(stat -c %s "$history")"

echo "Importing it: lexovar-host --profile $profile --import-text $work/texts"
measured_host --profile "$profile" --import-text "$work/texts"
awk -v file="$file_bytes" -v peak="$peak_kb" -v elapsed="$elapsed" -v status="$host_status" 'BEGIN {
  printf "file size:    %10.1f MB\n", file / 1048576
  printf "peak memory:  %10.1f MB (%.2f times the file)\n", peak / 1024, peak * 1024 / file
  printf "elapsed:      %s, host exit status %d\n", elapsed, status
}'
exit "$host_status"
