#!/usr/bin/env bash
# A display that goes away under a running application: the X server is
# killed while the scene example animates (presenting every few
# milliseconds), at several moments after its window appears and while it
# is still starting, and while a still copy of it waits for input.  Each run
# must end within seconds with exit status 4 and our one line on standard
# error (a server gone before SDL could open it: status 1 and the notice that
# no display is available), never Xlib's own message, a crash or a hang in a
# call that waits for the dead server.
# Usage: lost_display_test.sh KAVREL SCENE_DIR WORK_DIR
set -euo pipefail
kavrel=$1 scene=$2 work=$3
for tool in Xvfb xdotool; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is missing (scripts/setup.sh installs it)"
    exit 77
  fi
done
rm -rf "$work" && mkdir -p "$work" && cp -r "$scene" "$work/moving" && cp -r "$scene" "$work/still"
sed -i '/TIMER 1, 1/d' "$work/still/PAR/MAIN.PAR"
caption="A house, a tree and a ball"

servers=()
trap 'for s in "${servers[@]}"; do kill "$s" 2>/dev/null || true; done' EXIT

# run_case NAME APP WHEN DELAY: kill the server DELAY seconds after the
# window appears (WHEN=shown) or after the start (WHEN=start).
run_case() {
  local name=$1 app=$2 when=$3 delay=$4
  : >"$work/$name.display"
  Xvfb -displayfd 5 -screen 0 800x600x24 -nolisten tcp 5>"$work/$name.display" 2>/dev/null &
  local server=$!
  servers+=("$server")
  for _ in $(seq 100); do [ -s "$work/$name.display" ] && break; sleep 0.05; done
  local display=":$(head -n 1 "$work/$name.display")"
  DISPLAY=$display timeout 20 "$kavrel" run "$app" --backend sdl --scale 1 --until 15000 \
    --screenshot "$work/$name.png" >"$work/$name.out" 2>"$work/$name.err" &
  local pid=$!
  [ "$when" = start ] || DISPLAY=$display timeout 10 xdotool search --sync --name "^$caption\$" >/dev/null
  sleep "$delay"
  kill -TERM "$server"
  local status=0
  wait "$pid" || status=$?
  wait "$server" 2>/dev/null || true
  if [ "$when" = start ] && [ "$status" -eq 1 ]; then
    grep -qx "kavrel: the sdl backend cannot start: no display is available" "$work/$name.err" ||
      { echo "$name: status 1 without its notice:"; cat "$work/$name.err"; return 1; }
    return 0
  fi
  if [ "$status" -ne 4 ]; then
    echo "$name: exit status $status, not 4"; cat "$work/$name.err"; return 1
  fi
  # The scripts print to standard error too: apart from their lines only ours.
  if [ "$(grep -vx "the scene is up" "$work/$name.err")" != "kavrel: the connection to the display was lost" ]; then
    echo "$name: standard error is not the scripts' lines and our one line:"; cat "$work/$name.err"; return 1
  fi
  [ "$when" = start ] || grep -qx "the scene is up" "$work/$name.err" || { echo "$name: the scripts did not run"; return 1; }
  [ ! -e "$work/$name.png" ] || { echo "$name: a screenshot of a lost display was written"; return 1; }
}

run_case moving0 "$work/moving" shown 0
run_case moving1 "$work/moving" shown 0.1
run_case moving5 "$work/moving" shown 0.5
run_case still "$work/still" shown 0.5
run_case starting1 "$work/moving" start 0.1
run_case starting2 "$work/moving" start 0.25
echo "passed"
