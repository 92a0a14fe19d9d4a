#!/bin/bash
# End-to-end run of app_e2e on one driver: a fresh folder with the program,
# its INI file and its menu file, then a scripted run that opens a pull-down
# by Alt and by mouse, chooses two commands and confirms the closing notice.
#   run_e2e.sh <app_e2e> <bin folder> <HEADLESS|SDL> <snapshot folder>
set -eu
prog=$1 bin=$2 driver=$3 snaps=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$snaps"
cp "$prog" "$work/E2E"
printf '[paths]\nVDIDir=%s/\nFontDir=%s/\n[hardware]\nvideo=%s\nFont=STANDARD\n' \
  "$bin" "$bin" "$driver" > "$work/E2E.INI"

# One 32-byte record: flags, hot key, command (little-endian), label.
rec() {
  local flags=$1 hot=$2 cmd=$3 text=$4
  printf "\\x$(printf %02x "$flags")"
  if [ -n "$hot" ]; then printf '%s' "$hot"; else printf '\x00'; fi
  printf "\\x$(printf %02x $((cmd & 255)))\\x$(printf %02x $((cmd >> 8)))"
  printf "\\x$(printf %02x ${#text})%s" "$text"
  head -c $((19 - ${#text} + 8)) /dev/zero
}
{
  head -c 28 /dev/zero
  printf '\x65\x19\x05\x15'
  rec 1 D 0 '&Datei'
  rec 0 N 101 '&Neu'
  rec 2 '' 0 ''
  rec 0 E 103 '&Ende'
  rec 1 B 0 '&Bearbeiten'
  rec 0 K 201 '&Kopieren'
} > "$work/E2E.rsc"

# Alt+D and Enter choose "Neu" (101); a click on "Bearbeiten" and one on
# "Kopieren" choose 201; Alt+D, Down (over the separator to "Ende") and Enter
# choose 103, which ends the loop; Enter confirms the closing notice.
# Titles start at column 2 ("Datei") and 9 ("Bearbeiten") of 8-pixel cells;
# the first entry's row lies at y = 16 + 13 with the standard font.
cat > "$work/run.txt" <<SCRIPT
key alt+d
snap $snaps/e2e_${driver}_pulldown.png
key enter
click 80 12
click 100 36
key alt+d
key down
key enter
snap $snaps/e2e_${driver}_notice.png
key enter
SCRIPT

status=0
out=$(cd "$work" && OMBRIX_SCRIPT="$work/run.txt" OMBRIX_SCRIPT_TIMEOUT=20 timeout 60 ./E2E) ||
  status=$?
echo "$out"
expected=$'command 101\ncommand 201\ncommand 103\nclosed'
if [ "$status" -ne 0 ]; then echo "exit status $status"; exit 1; fi
[ "$out" = "$expected" ] || { echo "expected:"; echo "$expected"; exit 1; }
for f in pulldown notice; do
  [ -s "$snaps/e2e_${driver}_$f.png" ] || { echo "no snapshot $f"; exit 1; }
done
