#!/usr/bin/env bash
# Builds Kavrel and runs the bundled example application headless: a scene
# with a house, a tree and a ball rolling on a timer, clicked by a scripted
# input stream.  What the scripts print goes to the terminal; the screen at
# the end is saved as a PNG file.  `./scripts/demo.sh hello` runs the small
# batch example instead.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc 2>/dev/null || echo 2)" --target kavrel scene_app >/dev/null
if [ "${1:-}" = hello ]; then
  exec build/release/kavrel exec examples/hello/hello.par "${@:2}"
fi
app=build/release/examples/scene
shot=$PWD/build/release/scene.png
build/release/kavrel run "$app" --events "$app/scene.events" --until 3000 --screenshot "$shot"
echo "screenshot of the last frame: $shot"
