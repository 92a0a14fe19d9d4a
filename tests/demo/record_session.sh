#!/usr/bin/env bash
# A user's session in doc1's SDL window, sent as X input with xdotool (run it
# under xvfb-run): the menu, the example dialog, typing with national
# characters, the check box, a list choice by mouse, "Ok" and its message box,
# the end. Ctrl+Alt+S asks the recorder for a picture at each stage.
# Usage: record_session.sh APP_DIR RECORDING   (APP_DIR holds doc1 on video=SDL)
set -euo pipefail
# xdotool types non-ASCII text only under a UTF-8 locale; the caller may have
# none (a fresh machine or a CI runner). C.UTF-8 is built into glibc.
export LC_ALL=C.UTF-8
app="$1"
recording="$2"
cd "$app"
OMBRIX_SCALE=1 OMBRIX_RECORD="$recording" ./doc1 &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
# The window that is mapped once the program is up: SDL may make and drop
# another one of that name while it starts (seen on a loaded machine).
xdotool search --sync --onlyvisible --name '^doc1$' >/dev/null
sleep 0.5
win=$(xdotool search --onlyvisible --name '^doc1$' | tail -1)
xdotool windowfocus --sync "$win" 2>/dev/null || true
sleep 0.3
key() { xdotool key --delay 100 "$@"; sleep 0.3; }
at() { xdotool mousemove --window "$win" "$1" "$2"; sleep 0.2; }
click() { at "$1" "$2"; xdotool click 1; sleep 0.4; }
snap() { key ctrl+alt+s; }
snap                          # the start screen
key alt+d
snap                          # the pull-down
key Return                    # the example dialog
key Tab
xdotool type --delay 120 'Grüße äö'
sleep 0.3
snap
click 346 320                 # "auch HIDDEN": the list refills
at 630 470
snap
click 230 210                 # the list's first row into the edit line
at 630 470
snap
click 416 169                 # "Ok": the name in a message box
at 630 470
snap
key Return                    # the message box closes, so does the dialog
key alt+d
key e                         # "Ende": the closing notice
snap
key Return
trap - EXIT
wait $pid
