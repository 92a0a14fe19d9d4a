#!/usr/bin/env bash
# Installs the toolkit from a build folder into a fresh prefix, then, outside
# this tree:
#  - copies the installed project template, builds it (ombrix_add_application,
#    Ombrix::mkrsc) and runs it from its build folder headless with its script
#    (run-scripted.sh): the name dialog, the message box, the closing notice;
#  - builds hello/ with nothing but find_package(Ombrix) and Ombrix::ombrix,
#    gives it its files by hand and runs it the same way;
#  - packs a driver with the prefix's vdipack from the installed module.
# Usage: run.sh BUILD_DIR
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:?usage: run.sh BUILD_DIR}" && pwd)"
work="$(mktemp -d)"
[ -n "${KEEP_WORK:-}" ] || trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" >/dev/null
prefix="$work/prefix"

# The template: copy, build, run.
cp -r "$prefix/share/ombrix/template" "$work/app"
cmake -S "$work/app" -B "$work/app/build" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/app/build" >/dev/null
mkdir -p "$work/app/snaps"
out="$(cd "$work/app/snaps" && OMBRIX_SCRIPT_TIMEOUT=10 "$work/app/run-scripted.sh" "$work/app/build" 2>&1)" || {
  echo "the template ended with $? and printed: $out" >&2
  exit 1
}
[ -z "$out" ] || { echo "the template printed: $out" >&2; exit 1; }
[ -s "$work/app/snaps/box.png" ] && [ -s "$work/app/snaps/notice.png" ] ||
  { echo "the template wrote no snapshots" >&2; exit 1; }
# Started elsewhere, VDIDir=. is that folder: the program says which file it missed.
out="$(cd "$work" && "$work/app/build/app" 2>&1)" && { echo "the template started without its driver" >&2; exit 1; }
case "$out" in
  *"Datei: $work/SDL.VDI"*) ;;
  *) echo "the template's start-up error names no file: $out" >&2; exit 1 ;;
esac
echo "package: the template built against the installed toolkit and ran"

# A driver packed by the prefix's vdipack from the installed module.
"$prefix/bin/vdipack" --module "$prefix/share/ombrix/modules/headless.so" \
  --font "$prefix/share/ombrix/STANDARD.FNT" --max-color 15 --caps 1 -o "$work/OWN.VDI" >/dev/null
"$prefix/bin/vdipack" --check "$work/OWN.VDI" >/dev/null
echo "package: vdipack of the prefix packed the installed headless module"
cmake -S "$here/hello" -B "$work/build" -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/build" >/dev/null

run="$work/run"
mkdir -p "$run"
cp "$work/build/hello" "$run/"
data="$work/prefix/share/ombrix"
printf '[paths]\r\nVDIDir=%s\r\n[hardware]\r\nvideo=HEADLESS\r\n' "$data" >"$run/HELLO.INI"
cat >"$run/hello.mnu" <<'MNU'
title "&Hallo"
  entry "&Name" 101
  entry "&Ende" 0
MNU
"$work/prefix/bin/mkrsc" "$run/hello.mnu" "$run/hello.rsc"
cat >"$run/script" <<'SCRIPT'
key alt+h
key enter
key tab
type Welt
key enter
snap box.png
key enter
key alt+h
key down
key enter
snap notice.png
key enter
SCRIPT
cd "$run"
out="$(OMBRIX_CLOCK=virtual OMBRIX_SCRIPT=script OMBRIX_SCRIPT_TIMEOUT=10 ./hello)" || {
  echo "hello ended with $? and printed: $out" >&2
  exit 1
}
[ -z "$out" ] || { echo "hello printed: $out" >&2; exit 1; }
[ -s box.png ] && [ -s notice.png ] || { echo "hello wrote no snapshots" >&2; exit 1; }
echo "package: hello built against the installed toolkit and ran"
