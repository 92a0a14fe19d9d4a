#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, if any is missing.
# Runs apt-get update once, and only when something has to be installed.
set -euo pipefail
pkgs=(cmake make g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev libsdl2-dev libpng-dev
      libx11-dev libxext-dev zlib1g-dev console-setup-linux xvfb xauth xdotool clang
      libclang-rt-14-dev emscripten chromium firefox-esr python3-websockets nodejs
      libatk1.0-dev libatk-bridge2.0-dev at-spi2-core dbus-x11 python3-pyatspi
      libfltk1.3-dev)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "need root to install: ${missing[*]}" >&2; exit 1; }
  sudo="sudo"
fi
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
