#!/bin/sh
# ombrix-keep-recording: a recording and the pictures its snap lines name are
# copied into the application's tests/recorded/, with the line to add printed;
# a missing picture or one outside the recording's folder copies nothing.
# Usage: keep_recording_test.sh TOOL
set -eu
tool=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir -p "$work/rec/pics" "$work/app"
cat >"$work/rec/mine.txt" <<'REC'
# recorded by the Ombrix platform layer (OMBRIX_RECORD) from app, 2026-12-20 15:00:00 UTC
wait 550
snap mine-1.png
key alt+d
  snap   pics/mine 2.png  
key enter
REC
printf 'one' >"$work/rec/mine-1.png"
printf 'two' >"$work/rec/pics/mine 2.png"
printf 'other' >"$work/rec/unrelated.png"

out=$("$tool" "$work/rec/mine.txt" "$work/app") || fail "the tool ended with $?: $out"
to="$work/app/tests/recorded"
cmp -s "$work/rec/mine.txt" "$to/mine.txt" || fail "the recording was not copied"
cmp -s "$work/rec/mine-1.png" "$to/mine-1.png" || fail "mine-1.png was not copied"
cmp -s "$work/rec/pics/mine 2.png" "$to/pics/mine 2.png" || fail "pics/mine 2.png was not copied"
[ ! -e "$to/unrelated.png" ] || fail "a picture no snap names was copied"
case "$out" in
  *"kept mine.txt with 2 pictures"*"  RECORDED tests/recorded/mine.txt"*) ;;
  *) fail "unexpected report: $out" ;;
esac

# A missing picture: nothing is copied.
rm -rf "$work/app2" && mkdir -p "$work/app2"
printf 'snap mine-1.png\nsnap gone.png\n' >"$work/rec/missing.txt"
if out=$("$tool" "$work/rec/missing.txt" "$work/app2" 2>&1); then fail "a missing picture passed"; fi
case "$out" in *"gone.png is missing"*) ;; *) fail "unexpected error: $out" ;; esac
[ ! -e "$work/app2/tests" ] || fail "a recording with a missing picture was copied"

# A picture outside the recording's folder is refused.
printf 'x' >"$work/outside.png"
printf 'snap ../outside.png\n' >"$work/rec/outside.txt"
if out=$("$tool" "$work/rec/outside.txt" "$work/app2" 2>&1); then fail "../outside.png passed"; fi
case "$out" in *"outside the recording's folder"*) ;; *) fail "unexpected error: $out" ;; esac
[ ! -e "$work/app2/tests" ] || fail "a recording with a picture outside was copied"

# Wrong use.
if "$tool" "$work/rec/mine.txt" 2>/dev/null; then fail "one argument passed"; fi
if "$tool" "$work/rec/none.txt" "$work/app2" 2>/dev/null; then fail "no recording passed"; fi
echo "ombrix-keep-recording: copies, reports, refuses"
