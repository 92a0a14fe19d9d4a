#!/usr/bin/env bash
# Installs the toolkit from a build folder into a fresh prefix, compiles all
# its headers together with nothing but the prefix, then, outside this tree:
#  - copies the installed project template, builds it (ombrix_add_application,
#    Ombrix::mkrsc) and runs it from its build folder headless with its script
#    (run-scripted.sh): the name dialog and the message box;
#    checks its UTF-8 help and INI files were converted and that a character
#    without a code page 437 byte stops the build; runs its recorded session
#    as its CTest test (RECORDED, with the prefix's
#    ombrix-replay-check), and keeps a new recording with the prefix's
#    ombrix-keep-recording as a second test;
#  - builds hello/ with nothing but find_package(Ombrix) and Ombrix::ombrix,
#    gives it its files by hand and runs it the same way;
#  - packs a driver with the prefix's vdipack from the installed module;
#  - builds examples/phonebook (panel, status line, list selection) the same
#    way and runs it headless with its script, and every other example
#    (asking boxes, radio buttons, file dialogs in examples/asking; the text
#    view and the memo, with UTF-8 texts and INI file, in examples/memo) too;
#  - with WEB_BUILD: installs the web build into the prefix too, builds the
#    template's page from its folder with one emcmake configure (a warning
#    stays a warning), and drives the page in headless chromium with its
#    script: the pictures of the headless run, the end with 0 (web_page.py).
# All but the install runs on a copy of this script (and of the examples it
# builds) outside the tree, and, where the system lets it (root and unshare),
# with the source tree and the build folder hidden: what passes works from
# the package alone.
# Usage: run.sh BUILD_DIR [WEB_BUILD]
set -euo pipefail
if [ "${1:-}" != --installed ]; then
  here="$(cd "$(dirname "$0")" && pwd)"
  src="$(cd "$here/../.." && pwd)"
  build="$(cd "${1:?usage: run.sh BUILD_DIR [WEB_BUILD]}" && pwd)"
  work="$(mktemp -d)"
  [ -n "${KEEP_WORK:-}" ] || trap 'rm -rf "$work"' EXIT
  cmake --install "$build" --prefix "$work/prefix" >/dev/null
  # The build tree's <ombrix/...> (its forwarding folder) holds just what is installed.
  [ "$(cd "$build/include/ombrix" && find . -type f | sort)" = \
    "$(cd "$work/prefix/include/ombrix" && find . -type f | sort)" ] ||
    { echo "the build's include/ombrix differs from the installed headers" >&2; exit 1; }
  mkdir -p "$work/package/tests" "$work/package/cmake"
  cp -r "$here" "$work/package/tests/package"
  if [ -n "${2:-}" ]; then
    # The web parts, and the browser driver of the tests that loads the page.
    cmake --install "$2" --prefix "$work/prefix" >/dev/null
    mkdir -p "$work/package/tests/web" "$work/package/web"
    cp "$src"/tests/web/*.py "$work/package/tests/web/"
    cp "$src/web/serve.py" "$work/package/web/"
    touch "$work/web"
  fi
  cp "$src/cmake/platform.cmake" "$work/package/cmake/"
  cp -r "$src/examples" "$work/package/"
  stage2=(bash "$work/package/tests/package/run.sh" --installed "$work")
  if [ "$(id -u)" = 0 ] && command -v unshare >/dev/null && unshare -m true 2>/dev/null; then
    # A private mount namespace: empty folders over the tree and the build.
    hide='mount -t tmpfs none "$1" && { case "$2" in "$1"/*) ;; *) mount -t tmpfs none "$2" ;; esac; }'
    unshare -m --propagation private bash -c "$hide"' && shift 2 && exec "$@"' hide "$src" "$build" \
      "${stage2[@]}"
    echo "package: all of it with the source tree and the build folder hidden"
  else
    "${stage2[@]}"
  fi
  exit 0
fi
here="$(cd "$(dirname "$0")" && pwd)"
work="${2:?usage: run.sh --installed WORK}"
prefix="$work/prefix"

# The installed headers stand on their own: one file that includes every one
# of them as an application does, <ombrix/...>, compiles with nothing but the
# prefix's include folders (a header that includes one left out of the
# package fails here).
(cd "$prefix/include/ombrix" && find . -name '*.h' | sort | sed 's|^\./\(.*\)|#include <ombrix/\1>|') >"$work/all.cpp"
[ -s "$work/all.cpp" ] && grep -qx '#include <ombrix/ombrix.h>' "$work/all.cpp" ||
  { echo "no headers installed, or no ombrix/ombrix.h" >&2; exit 1; }
"${CXX:-c++}" -std=c++20 -fsyntax-only -I"$prefix/include" -I"$prefix/include/ombrix" "$work/all.cpp" ||
  { echo "the installed headers do not compile on their own" >&2; exit 1; }
echo "package: the $(wc -l <"$work/all.cpp") installed headers compile with nothing but the prefix"
# Of the platform, its public headers (cmake/platform.cmake) and no other.
printf 'include(%s)\nforeach(h ${OMBRIX_PLATFORM_PUBLIC})\n  message("${h}")\nendforeach()\n' \
  "$here/../../cmake/platform.cmake" >"$work/public.cmake"
public="$(cmake -P "$work/public.cmake" 2>&1 | sort)"
installed="$(cd "$prefix/include/ombrix/platform" && find . -type f | sed 's|^\./||' | sort)"
[ -n "$public" ] && [ "$installed" = "$public" ] || {
  printf 'installed platform headers:\n%s\nbut the public ones are:\n%s\n' "$installed" "$public" >&2
  exit 1
}
echo "package: of the platform only its $(echo "$public" | wc -l) public headers are installed"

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
[ -s "$work/app/snaps/box.png" ] ||
  { echo "the template wrote no snapshots" >&2; exit 1; }
# Started elsewhere, VDIDir=. is that folder: the program says which file it missed.
out="$(cd "$work" && "$work/app/build/app" 2>&1)" && { echo "the template started without its driver" >&2; exit 1; }
case "$out" in
  *"Datei: $work/SDL.VDI"*) ;;
  *) echo "the template's start-up error names no file: $out" >&2; exit 1 ;;
esac
# Its help files fit their windows and answer its menu and dialog (the prefix's helpcheck).
out="$(cd "$work/app" && "$prefix/bin/helpcheck" ONLINE.HLP APP.HLP app.mnu main.cpp 2>&1)" || {
  echo "helpcheck of the template's help files: $out" >&2
  exit 1
}
echo "package: the template built against the installed toolkit and ran"

if [ -e "$work/web" ]; then
  cp -r "$prefix/share/ombrix/template" "$work/webapp"
  # A warning stays a warning there, as in the native build.
  printf 'static int Unused() {\n  int unused = 0;\n  return 0;\n}\n' >>"$work/webapp/main.cpp"
  # Emscripten's optimiser needs Debian's acorn, which a newer node on the PATH lacks.
  [ -d /usr/share/nodejs ] && export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
  out="$(emcmake cmake -S "$work/webapp" -B "$work/webapp/build-web" -DCMAKE_PREFIX_PATH="$prefix" 2>&1 &&
         cmake --build "$work/webapp/build-web" 2>&1)" || {
    echo "the template's page did not build: $out" >&2
    exit 1
  }
  # Its script without the clock's commands (the page's input has no time of
  # day to set, and on the virtual clock no time passes there), run headless
  # for the pictures the page must show.
  grep -v -e '^timeofday' -e '^wait' "$work/app/script.txt" >"$work/webscript.txt"
  mkdir -p "$work/websnaps"
  out="$(cd "$work/websnaps" && OMBRIX_SCRIPT_TIMEOUT=10 "$work/app/run-scripted.sh" "$work/app/build" \
    "$work/webscript.txt" 2>&1)" || { echo "the template's page script ended with $?: $out" >&2; exit 1; }
  ls "$work/websnaps"/*.png >/dev/null || { echo "the page script took no pictures" >&2; exit 1; }
  /usr/bin/python3 "$here/web_page.py" "$work/webapp/build-web/site" "$work/webscript.txt" \
    "$work/websnaps" || { echo "the template's page failed" >&2; exit 1; }
  echo "package: the template's page built against the installed toolkit and ran in chromium"
fi

# Its UTF-8 help and INI files were written in code page 437 with CR LF; a
# character that code page 437 lacks stops the build, naming file and line.
for f in app.INI ONLINE.HLP APP.HLP; do
  iconv -f UTF-8 -t CP437 "$work/app/$f" | sed 's/$/\r/' | cmp -s - "$work/app/build/$f" ||
    { echo "the template's $f was not converted to code page 437" >&2; exit 1; }
done
cp -r "$work/app" "$work/bad" && rm -rf "$work/bad/build"
printf '[Preis]\nab 5 \342\202\254\n' >>"$work/bad/ONLINE.HLP"
lines=$(wc -l <"$work/bad/ONLINE.HLP")
cmake -S "$work/bad" -B "$work/bad/build" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
out="$(cmake --build "$work/bad/build" 2>&1)" && { echo "a help file with a euro sign built" >&2; exit 1; }
case "$out" in
  *"ONLINE.HLP:$lines:6: character U+20AC"*) ;;
  *) echo "the refused help file's message names no place: $out" >&2; exit 1 ;;
esac
[ ! -e "$work/bad/build/ONLINE.HLP" ] || { echo "the refused help file was written" >&2; exit 1; }
echo "package: the template's UTF-8 files converted, a character without a byte refused"

# Its recorded session replays to the recorded pictures.
out="$(ctest --test-dir "$work/app/build" --output-on-failure 2>&1)" || {
  echo "the template's recorded test failed: $out" >&2
  exit 1
}
case "$out" in
  *"app_replay_session"*"Passed"*"100% tests passed"*) ;;
  *) echo "the template ran no recorded test: $out" >&2; exit 1 ;;
esac
# A new recording of a scripted run, kept and added with one line, is a test too.
mkdir -p "$work/rec" "$work/recrun"
cp "$work/app/build/app_recorded/"* "$work/app/build/app" "$work/recrun/"
sed -i 's/^video=[A-Za-z0-9]*/video=HEADLESS/' "$work/recrun/app.INI"
printf 'wait 500\nkey alt+d\nwait 300\nsnap menu-1.png\nkey esc\nkey alt+d\nkey e\n' >"$work/rec/drive.txt"
(cd "$work/recrun" && OMBRIX_CLOCK=virtual OMBRIX_SCRIPT="$work/rec/drive.txt" \
  OMBRIX_RECORD="$work/rec/menu.txt" ./app && mv menu-1.png "$work/rec/")
line="$("$prefix/bin/ombrix-keep-recording" "$work/rec/menu.txt" "$work/app" | tail -1)"
sed -i "s|RECORDED tests/recorded/session.txt|& ${line# *RECORDED }|" "$work/app/CMakeLists.txt"
cmake "$work/app/build" >/dev/null
cmake --build "$work/app/build" >/dev/null
out="$(ctest --test-dir "$work/app/build" --output-on-failure 2>&1)" || {
  echo "the kept recording's test failed: $out" >&2
  exit 1
}
case "$out" in
  *"app_replay_menu"*"Passed"*) ;;
  *) echo "the kept recording is no test: $out" >&2; exit 1 ;;
esac
echo "package: the template's recorded sessions replayed as its tests"

# The other examples, each built against the prefix as an application of its
# own (a CMakeLists.txt as the template's) and run scripted with its script.txt.
for src in "$here"/../../examples/*/; do
  name="$(basename "$src")"
  case "$name" in template | phonebook) continue ;; esac
  # Those that examples/CMakeLists.txt builds with UTF8: UTF-8 INI and help files.
  utf8=""
  case "$name" in memo) utf8=" UTF8" ;; esac
  ex="$work/examples/$name"
  mkdir -p "$ex/snaps"
  cp "$src"main.cpp "$src"app.mnu "$src"app.INI "$src"script.txt "$ex/"
  help=""
  for f in ONLINE.HLP APP.HLP; do
    [ -e "$src$f" ] && cp "$src$f" "$ex/" && help="$help $f"
  done
  cat >"$ex/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(Example LANGUAGES CXX)
set(CMAKE_CXX_STANDARD 20)
find_package(Ombrix REQUIRED)
ombrix_add_application(app SOURCES main.cpp MENU app.mnu INI app.INI ${help:+HELP$help}$utf8)
CMAKE
  cmake -S "$ex" -B "$ex/build" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
  cmake --build "$ex/build" >/dev/null
  out="$(cd "$ex/snaps" && OMBRIX_SCRIPT_TIMEOUT=10 "$prefix/share/ombrix/template/run-scripted.sh" \
    "$ex/build" "$ex/script.txt" 2>&1)" || {
    echo "the example $name ended with $? and printed: $out" >&2
    exit 1
  }
  [ -z "$out" ] || { echo "the example $name printed: $out" >&2; exit 1; }
  ls "$ex/snaps"/*.png >/dev/null 2>&1 || { echo "the example $name wrote no snapshots" >&2; exit 1; }
done
echo "package: the examples built against the installed toolkit and ran"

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

# The phone book example, outside this tree: a panel on the main client, the
# status line and the list's selection from the installed headers. Its script
# ends the program by a click on the status line's "Alt+X Ende"; a run that
# missed it would be ended by the script timeout with a non-zero code.
src="$(cd "$here/../.." && pwd)/examples/phonebook"
book="$work/phonebook"
mkdir -p "$book/snaps"
cp "$src/main.cpp" "$src/app.mnu" "$src/app.INI" "$src/script.txt" "$book/"
cat >"$book/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(PhoneBook LANGUAGES CXX)
set(CMAKE_CXX_STANDARD 20)
find_package(Ombrix REQUIRED)
ombrix_add_application(app SOURCES main.cpp MENU app.mnu INI app.INI)
CMAKE
cmake -S "$book" -B "$book/build" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$book/build" >/dev/null
out="$(cd "$book/snaps" && OMBRIX_SCRIPT_TIMEOUT=10 \
  "$prefix/share/ombrix/template/run-scripted.sh" "$book/build" "$book/script.txt" 2>&1)" || {
  echo "the phone book ended with $? and printed: $out" >&2
  exit 1
}
[ -z "$out" ] || { echo "the phone book printed: $out" >&2; exit 1; }
for snap in moved added change help; do
  [ -s "$book/snaps/$snap.png" ] || { echo "the phone book wrote no $snap.png" >&2; exit 1; }
done
echo "package: the phone book example built against the installed toolkit and ran"
