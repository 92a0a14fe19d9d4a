#!/usr/bin/env bash
# Starts the example application doc1 from its build folder (build/demo) in
# an SDL window. Without a display it says so, shows the other ways and ends
# with 0: nothing failed, there is only nowhere to show the window.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
demo="$root/build/demo"
[ -x "$demo/doc1" ] || { echo "run-demo: $demo/doc1 is missing; run 'make build' first" >&2; exit 1; }
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat >&2 <<MSG
run-demo: no display here (neither DISPLAY nor WAYLAND_DISPLAY is set), so
the example cannot open its window. Either
  - start it under a virtual X server:   xvfb-run -a make run
  - or run it headless: in a copy of build/demo, set video=HEADLESS in DOC1.INI
    and give it a script, for example
      cp -r build/demo /tmp/doc1 && cd /tmp/doc1
      sed -i 's/^video=SDL/video=HEADLESS/' DOC1.INI
      printf 'key alt+d\nkey enter\nsnap dialog.png\nkey esc\nkey alt+d\nkey up\nkey enter\nkey enter\n' >script
      OMBRIX_SCRIPT=script ./doc1
MSG
  exit 0
fi
cd "$demo"
exec ./doc1
