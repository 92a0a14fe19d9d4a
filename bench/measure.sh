#!/usr/bin/env bash
# The example application's four figures on this machine (`make measure`):
#   start-up and exit   whole process, headless, scripted (bench_demo StartupExit)
#   reaction            keystroke to idle with the reaction drawn (bench_demo
#                       EditLineKey, PullDownOpen; median in p50_us)
#   idle                processor time of the running example over 10 s with the
#                       real clock and no input: headless, and in an SDL window
#                       under Xvfb (skipped with a message without xvfb-run)
#   memory              peak resident memory of a scripted run of all of the
#                       above (/usr/bin/time): headless, and in an SDL window at
#                       scale 2 under Xvfb
# Goals: start-up under 20 ms, reaction under 0.05 ms median, idle under 0.5% of
# one core headless and 0.1% in the SDL window, memory under 6 MB headless and
# 10 MB in the SDL window. The script prints the figures; it judges nothing.
# Usage: bench/measure.sh [build dir]   (IDLE_SECONDS=10 by default)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
demo="$build/demo"
idle_s="${IDLE_SECONDS:-10}"
[ -x "$demo/doc1" ] && [ -x "$build/bin/bench_demo" ] ||
  { echo "measure: build first (make build): $demo/doc1, $build/bin/bench_demo" >&2; exit 1; }

work="$(mktemp -d /tmp/ombrix-measure-XXXXXX)"
trap 'rm -rf "$work"' EXIT

# A copy of the example's folder with the given driver.
copy_demo() {  # dir driver
  mkdir -p "$1"
  cp "$demo/doc1" "$demo/doc1.rsc" "$demo/ONLINE.HLP" "$demo/DOC1.HLP" \
     "$demo/HEADLESS.VDI" "$demo/SDL.VDI" "$demo/X11.VDI" "$1/"
  sed "s/^video=[A-Za-z0-9]*/video=$2/" "$demo/DOC1.INI" >"$1/DOC1.INI"
}

# Processor time of a process in nanoseconds (scheduler statistics, else the
# clock ticks of /proc/PID/stat).
cpu_ns() {
  if [ -r "/proc/$1/schedstat" ]; then
    awk '{ print $1 }' "/proc/$1/schedstat"
  else
    awk -v hz="$(getconf CLK_TCK)" '{ printf "%.0f\n", ($14 + $15) * 1e9 / hz }' "/proc/$1/stat"
  fi
}

# Starts doc1 in dir (with an optional script), lets it settle for a second,
# then prints its processor time over idle_s seconds in percent of one core.
idle_percent() {  # dir label [script]
  local dir="$1" label="$2" script="${3:-}" pid c0 c1 t0 t1
  (
    cd "$dir"
    if [ -n "$script" ]; then
      export OMBRIX_SCRIPT="$script" OMBRIX_SCRIPT_TIMEOUT=$((idle_s + 30))
    fi
    export OMBRIX_CLOCK=real
    exec ./doc1 >/dev/null 2>&1
  ) &
  pid=$!
  sleep 1
  c0=$(cpu_ns "$pid"); t0=$(date +%s%N)
  sleep "$idle_s"
  c1=$(cpu_ns "$pid"); t1=$(date +%s%N)
  kill -INT "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  awk -v c="$((c1 - c0))" -v t="$((t1 - t0))" -v l="$label" \
    'BEGIN { printf "idle %-34s %6.3f %% of one core (%.1f ms in %.1f s)\n", l, 100 * c / t, c / 1e6, t / 1e9 }'
}

# The scripted run of the memory figures: every part of the example once.
write_all_script() {  # file
  cat >"$1" <<'SCRIPT'
# the pull-down, the example dialog with a name and "Ok", the message box
key alt+d
key esc
key alt+d
key enter
key tab
type hallo
key enter
key enter
# the check box with hidden files, a file chosen, F1 help, "Abbruch"
key alt+d
key enter
click 346 320
click 230 210
key f1
key enter
click 416 217
# the second opening, Esc, then the end with the closing notice
key alt+d
key enter
key esc
key alt+d
key e
key enter
SCRIPT
}

if [ "${MEASURE_IDLE_INNER:-}" = SDL ]; then  # re-run of this script under xvfb-run
  copy_demo "$work/sdl" SDL
  printf 'key alt+d\nkey enter\n' >"$work/dialog.txt"
  idle_percent "$work/sdl" "SDL window, main loop"
  idle_percent "$work/sdl" "SDL window, example dialog open" "$work/dialog.txt"
  if [ -x /usr/bin/time ]; then
    write_all_script "$work/all.txt"
    copy_demo "$work/sdlmem" SDL
    : >"$work/sdlmem/.versteckt"
    (cd "$work/sdlmem" && OMBRIX_SCALE=2 OMBRIX_CLOCK=virtual OMBRIX_SCRIPT="$work/all.txt" \
      /usr/bin/time -f '%M %e %x' -o "$work/time-sdl.txt" ./doc1 >/dev/null)
    read -r kb secs code <"$work/time-sdl.txt"
    awk -v kb="$kb" -v s="$secs" -v c="$code" \
      'BEGIN { printf "memory peak resident, SDL window at scale 2: %.2f MB (%d KB), %s s, exit code %s (goal: at most 10 MB)\n", kb / 1024, kb, s, c }'
  fi
  # The window figures of doc1 on each window driver beside the FLTK peer
  # (built when libfltk1.3-dev is installed).
  if [ -x "$build/bin/fltk_peer" ] && command -v xdotool >/dev/null 2>&1; then
    copy_demo "$work/peer" SDL
    IDLE_SECONDS="$idle_s" python3 "$root/bench/peer/window_figures.py" "$work/peer" \
      "$build/bin/fltk_peer"
  else
    echo "window figures beside the FLTK peer: skipped (apt-get install libfltk1.3-dev xdotool, then make build)"
  fi
  exit 0
fi

echo "== start-up and exit, reaction (Google Benchmark)"
"$build/bin/bench_demo" --benchmark_filter='StartupExit|ProcessFloor|PullDownOpen|EditLineKey' ||
  echo "(bench_demo missed a goal; the figures go on)"

echo "== idle (real clock, no input, ${idle_s} s)"
copy_demo "$work/headless" HEADLESS
printf 'key alt+d\nkey enter\n' >"$work/dialog.txt"
idle_percent "$work/headless" "headless, main loop"
idle_percent "$work/headless" "headless, example dialog open" "$work/dialog.txt"
if command -v xvfb-run >/dev/null 2>&1; then
  MEASURE_IDLE_INNER=SDL IDLE_SECONDS="$idle_s" xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$build"
else
  echo "idle SDL window: skipped, xvfb-run is not installed (apt-get install xvfb)"
fi

echo "== memory (peak resident, headless scripted run of all of the above)"
copy_demo "$work/memory" HEADLESS
: >"$work/memory/.versteckt"
write_all_script "$work/all.txt"
if [ -x /usr/bin/time ]; then
  (cd "$work/memory" && OMBRIX_CLOCK=virtual OMBRIX_SCRIPT="$work/all.txt" \
    /usr/bin/time -f '%M %e %x' -o "$work/time.txt" ./doc1 >/dev/null)
  read -r kb secs code <"$work/time.txt"
  awk -v kb="$kb" -v s="$secs" -v c="$code" \
    'BEGIN { printf "memory peak resident %.2f MB (%d KB), %s s, exit code %s\n", kb / 1024, kb, s, c }'
else
  echo "memory: skipped, /usr/bin/time is not installed (apt-get install time)"
fi
