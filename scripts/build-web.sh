#!/usr/bin/env bash
# Builds the web version (web/web.cmake) with emscripten into WEB_BUILD, using
# the tools and the font of the native build NATIVE_BUILD.
#   scripts/build-web.sh [NATIVE_BUILD [WEB_BUILD [CMAKE_OPTIONS...]]]
# (defaults: build build-web), e.g. -DOMBRIX_WEB_APPS=/path/to/app for a
# program of one's own.
set -euo pipefail
cd "$(dirname "$0")/.."
native=$(realpath "${1:-build}")
web=${2:-build-web}
# Emscripten's optimiser needs Debian's acorn, which a newer node on the PATH lacks.
[ -d /usr/share/nodejs ] && export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
emcmake cmake -S . -B "$web" -DCMAKE_BUILD_TYPE=Release -DOMBRIX_HOST_BIN="$native/bin" -DOMBRIX_WEB_APPS= "${@:3}" >/dev/null
cmake --build "$web" -j "${JOBS:-2}"
