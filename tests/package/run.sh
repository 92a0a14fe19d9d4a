#!/usr/bin/env bash
# Installs the toolkit from a build folder into a fresh prefix, builds the
# outside application hello/ against it with find_package(Ombrix), and runs
# it headless with a script: a menu command with a dialog and a message box,
# then the end command and the closing notice. Usage: run.sh BUILD_DIR
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:?usage: run.sh BUILD_DIR}" && pwd)"
work="$(mktemp -d)"
[ -n "${KEEP_WORK:-}" ] || trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" >/dev/null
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
