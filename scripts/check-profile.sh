# Sourced by the manual checks (scripts/check-*.sh): a profile in a temporary folder holding the
# plug-in of the build, and a run of lexovar-host measured by /usr/bin/time.
# Sets: root, build (LEXOVAR_BUILD_DIR, default build/), host, work (removed at exit), profile,
# plugin (the profile's plug-in folder).
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${LEXOVAR_BUILD_DIR:-$root/build}"
host="$build/host/lexovar-host"
check="$(basename "$0" .sh)"

[ -x "$host" ] || { echo "$check: $host is not built." >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "$check: /usr/bin/time is missing (apt-get install time)." >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
profile="$work/profile"
plugin="$profile/Plugins/LexovarII"
mkdir -p "$plugin" "$profile/host"
for file in LexovarII.so ysv.so Translations.ini main.ico; do
  cp "$build/Plugins/LexovarII/$file" "$plugin/"
done

# measured_host ARGUMENTS...: runs the host, shows the end of its output and sets host_status,
# peak_kb (peak resident memory) and elapsed (wall clock).
measured_host() {
  host_status=0
  /usr/bin/time -v -o "$work/time.txt" "$host" "$@" > "$work/host.txt" 2>&1 || host_status=$?
  tail -n 3 "$work/host.txt"
  peak_kb="$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time.txt")"
  elapsed="$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$work/time.txt")"
}
