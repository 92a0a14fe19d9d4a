#!/bin/bash
# doc1 over AT-SPI2: a private session bus (dbus-run-session) with the
# accessibility bus, doc1 on the X server that xvfb-run gives, and
# atspi_flow.py reading and driving it; then doc1 must end with 0.
#   xvfb-run -a dbus-run-session -- run_atspi.sh DOC1_FOLDER
set -u
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"; [ -n "${bus:-}" ] && kill "$bus" 2>/dev/null' EXIT
cp -r "$1"/. "$work"/
/usr/libexec/at-spi-bus-launcher --launch-immediately 2>/dev/null &
bus=$!
export LANG=C.UTF-8
cd "$work"
OMBRIX_ACCESS=on SDL_VIDEODRIVER=x11 OMBRIX_SCRIPT_TIMEOUT=60 ./doc1 > doc1.out 2>&1 &
doc1=$!
timeout 120 /usr/bin/python3 "$here/atspi_flow.py"
flow=$?
for _ in $(seq 100); do kill -0 $doc1 2>/dev/null || break; sleep 0.1; done
if kill -0 $doc1 2>/dev/null; then
  echo "doc1 did not end"; kill -INT $doc1; wait $doc1; exit 1
fi
wait $doc1
code=$?
echo "doc1 ended with $code"; cat doc1.out
[ $flow -eq 0 ] && [ $code -eq 0 ]
