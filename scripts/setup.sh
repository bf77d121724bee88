#!/usr/bin/env bash
# Installs every Debian package that building, testing, benchmarking and
# fuzzing Kavrel needs.  Safe to run again: it only installs what is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config python3
  clang libclang-rt-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  lua5.4 liblua5.4-dev
  sox
  liblhasa-dev
  libsdl2-dev libpng-dev
  libx11-dev
  libsamplerate0-dev
  libsndfile1-dev
  xvfb xauth xdotool x11-apps
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# A fresh machine has no package lists yet; refresh them before installing.
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
