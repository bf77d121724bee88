#!/usr/bin/env bash
# Builds Kavrel and runs the bundled example application: a scene with a
# house, a tree and a ball rolling on a timer, clicked by a scripted input
# stream.  With a display it shows in a window until the input is over or
# the window is closed; without one it runs headless and the screen at the
# end is saved as a PNG file.  What the scripts print goes to the terminal.
# `./scripts/demo.sh hello` runs the small batch example instead.
set -euo pipefail
cd "$(dirname "$0")/.."
# Only what building and running need: no test, benchmark or fuzzing tools.
./scripts/setup.sh --build
cmake --preset release -DKAVREL_BENCH=OFF >/dev/null
cmake --build --preset release -j "$(nproc 2>/dev/null || echo 2)" --target kavrel scene_app >/dev/null
if [ "${1:-}" = hello ]; then
  exec build/release/kavrel exec examples/hello/hello.par "${@:2}"
fi
app=build/release/examples/scene
shot=$PWD/build/release/scene.png
build/release/kavrel run "$app" --events "$app/scene.events" --screenshot "$shot"
echo "screenshot of the last frame: $shot"
