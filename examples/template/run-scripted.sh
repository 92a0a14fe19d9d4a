#!/bin/sh
# Runs the built application once without a window (video=HEADLESS in a copy
# of its build folder), driven by script.txt on the virtual clock, and puts
# the snapshots the script takes into the current folder; ends with the
# program's exit code.
# Usage: run-scripted.sh BUILD_FOLDER [SCRIPT]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: run-scripted.sh BUILD_FOLDER [SCRIPT]}" && pwd)
script=$(cd "$(dirname "${2:-$here/script.txt}")" && pwd)/$(basename "${2:-script.txt}")
out=$(pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
find "$build" -maxdepth 1 -type f -exec cp {} "$work"/ \;
sed -i 's/^video=[A-Za-z0-9]*/video=HEADLESS/' "$work/app.INI"
cd "$work"
status=0
OMBRIX_CLOCK=virtual OMBRIX_SCRIPT="$script" ./app || status=$?
for png in *.png; do
  if [ -e "$png" ]; then mv "$png" "$out"/; fi
done
exit "$status"
