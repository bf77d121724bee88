#!/usr/bin/env bash
# Installs the Debian packages Kavrel needs.  Safe to run again: it only
# installs what is missing.
#   scripts/setup.sh            everything for development: building, testing,
#                               benchmarking, fuzzing and packaging (the default;
#                               scripts/test.sh uses it)
#   scripts/setup.sh --build    what building and running need (scripts/demo.sh)
#   scripts/setup.sh --runtime  only what running an installed Kavrel needs
set -euo pipefail

# Running: the shared libraries the runner, the library and the tools link,
# and the faces the font table maps to.
runtime=(
  libsdl2-2.0-0 libx11-6
  libpng16-16
  libsamplerate0
  libsndfile1
  libfreetype6
  libfontconfig1
  fonts-liberation
  fonts-dejavu-core
  libavformat59 libavcodec59 libavutil57 libswscale6 libswresample4
  libfluidsynth3
  fluid-soundfont-gm
  libcairo2
  libcups2
)
# Building: the compiler, CMake and the development files of those libraries.
build=(
  build-essential cmake ninja-build pkg-config python3
  libsdl2-dev libpng-dev libx11-dev
  libsamplerate0-dev
  libsndfile1-dev
  libfreetype-dev
  libfontconfig-dev
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev
  libfluidsynth-dev
  libcairo2-dev
  libcups2-dev
)
# Developing: tests, their independent references (ffmpeg makes test videos,
# fluidsynth renders beside us, poppler reads printed PDFs back, desktop-file-
# validate checks group entries), benchmarks, fuzzing, the display tests
# under Xvfb, and dpkg-shlibdeps for cpack -G DEB.
development=(
  clang libclang-rt-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  lua5.4 liblua5.4-dev
  sox
  liblhasa-dev
  xvfb xauth xdotool x11-apps
  libsdl2-ttf-dev
  ffmpeg
  fluidsynth
  desktop-file-utils
  poppler-utils
  dpkg-dev
)

case "${1:-}" in
  --runtime) packages=("${runtime[@]}") ;;
  --build) packages=("${runtime[@]}" "${build[@]}") ;;
  "") packages=("${runtime[@]}" "${build[@]}" "${development[@]}") ;;
  -h|--help) sed -n '2,8s/^# \{0,1\}//p' "$0"; exit 0 ;;
  *) echo "setup.sh: unknown option '$1' (--runtime, --build or nothing)" >&2; exit 2 ;;
esac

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
