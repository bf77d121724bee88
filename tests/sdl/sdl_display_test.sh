#!/usr/bin/env bash
# The SDL display backend on a real X server (Xvfb, no window manager): the
# scene example without its rolling ball (so that its picture holds still)
# is driven with real X input on the window found by its caption; what the
# scripts print and the window's pixels, grabbed from the X screen, must
# equal a headless run given the same clicks, at scale 1 and doubled at
# scale 2.  Then the same application
# without a display falls back to headless with its notice.
# Usage: sdl_display_test.sh KAVREL SCENE_DIR WORK_DIR
set -euo pipefail
kavrel=$1 scene=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
for tool in Xvfb xdotool xwd; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is missing (scripts/setup.sh installs it)"
    exit 77
  fi
done

rm -rf "$work" && mkdir -p "$work" && cp -r "$scene" "$work/still"
sed -i '/TIMER 1, 1/d' "$work/still/PAR/MAIN.PAR"
caption="A house, a tree and a ball"
# Door, window twice, tree, grass: client coordinates of the page.
clicks=("92 155" "127 127" "127 127" "227 127" "300 216")

# Headless: the same clicks from an input script, relative to the window.
{
  t=300
  for c in "${clicks[@]}"; do echo "$t click left $c in \"$caption\""; t=$((t + 200)); done
  echo "$t close"
} >"$work/clicks.events"
"$kavrel" run "$work/still" --backend headless --events "$work/clicks.events" --until 5000 \
  --screenshot "$work/headless.png" >"$work/headless.out" 2>&1

# SDL under Xvfb, clicked by xdotool, closed by a signal as a session end would.
cat >"$work/drive.sh" <<DRIVE
set -euo pipefail
"$kavrel" run "$work/still" --backend sdl --scale 1 --until 20000 --screenshot "$work/sdl.png" >"$work/sdl.out" 2>&1 &
pid=\$!
wid=\$(timeout 10 xdotool search --sync --name "^$caption\\\$" | head -n 1)
sleep 0.3
for c in ${clicks[*]@Q}; do
  xdotool mousemove --window "\$wid" \$c click 1
  sleep 0.15
done
sleep 0.3
xwd -root -silent >"$work/screen.xwd"
xdotool getwindowgeometry --shell "\$wid" >"$work/geometry"
kill -TERM \$pid
wait \$pid
DRIVE
timeout 60 "$here/with_xvfb.sh" 800x600x24 bash "$work/drive.sh" || {
  echo "the SDL run failed"; cat "$work/sdl.out" 2>/dev/null; exit 1; }

diff -u "$work/headless.out" "$work/sdl.out" || { echo "the SDL run printed otherwise"; exit 1; }
grep -q "goodbye" "$work/sdl.out" || { echo "the close request was lost"; exit 1; }
python3 - "$work" <<'PY'
import os, sys
sys.path.insert(0, os.environ.get("IMAGES_DIR", "."))
import images
work = sys.argv[1]
geometry = dict(line.split("=", 1) for line in open(work + "/geometry").read().split())
x, y = int(geometry["X"]), int(geometry["Y"])
w, h = int(geometry["WIDTH"]), int(geometry["HEIGHT"])
hw, hh, headless = images.read_png(work + "/headless.png")
sw, sh, screen = images.read_xwd(work + "/screen.xwd")
_, _, shot = images.read_png(work + "/sdl.png")
if (w, h) != (320, 240):
    sys.exit("the native window is %dx%d, not the client area's 320x240" % (w, h))
# The headless frame puts the client area at (4, 22).
count, first = images.differences(headless, 4, 22, screen, x, y, w, h)
if count:
    sys.exit("%d pixels of the X screen differ from the headless screen; first %r" % (count, first))
count, first = images.differences(headless, 4, 22, shot, x, y, w, h)
if count:
    sys.exit("%d pixels of the SDL screenshot differ; first %r" % (count, first))
print("the window shows the headless picture exactly")
PY

# Scale 2: xdotool clicks in the middle of each doubled client pixel reach
# the same page pixels (the scripts print the same), and the X screen shows
# the headless client area with every pixel doubled.
cat >"$work/drive2.sh" <<DRIVE
set -euo pipefail
"$kavrel" run "$work/still" --backend sdl --scale 2 --until 20000 >"$work/sdl2.out" 2>&1 &
pid=\$!
wid=\$(timeout 10 xdotool search --sync --name "^$caption\\\$" | head -n 1)
sleep 0.3
for c in ${clicks[*]@Q}; do
  set -- \$c
  xdotool mousemove --window "\$wid" \$((\$1 * 2 + 1)) \$((\$2 * 2 + 1)) click 1
  sleep 0.15
done
sleep 0.3
xwd -root -silent >"$work/screen2.xwd"
xdotool getwindowgeometry --shell "\$wid" >"$work/geometry2"
kill -TERM \$pid
wait \$pid
DRIVE
timeout 60 "$here/with_xvfb.sh" 800x600x24 bash "$work/drive2.sh" || {
  echo "the SDL run at scale 2 failed"; cat "$work/sdl2.out" 2>/dev/null; exit 1; }
diff -u "$work/headless.out" "$work/sdl2.out" || { echo "the SDL run at scale 2 printed otherwise"; exit 1; }
python3 - "$work" <<'PY'
import os, sys
sys.path.insert(0, os.environ.get("IMAGES_DIR", "."))
import images
work = sys.argv[1]
geometry = dict(line.split("=", 1) for line in open(work + "/geometry2").read().split())
x, y = int(geometry["X"]), int(geometry["Y"])
w, h = int(geometry["WIDTH"]), int(geometry["HEIGHT"])
_, _, headless = images.read_png(work + "/headless.png")
_, _, screen = images.read_xwd(work + "/screen2.xwd")
if (w, h) != (640, 480):
    sys.exit("the native window at scale 2 is %dx%d, not 640x480" % (w, h))
bad = [(px, py) for py in range(h) for px in range(w)
       if screen[y + py][x + px] != headless[22 + py // 2][4 + px // 2]]
if bad:
    sys.exit("%d pixels at scale 2 are not the headless ones doubled; first %r" % (len(bad), bad[0]))
print("at scale 2 the window shows the headless picture doubled")
PY

# No display: headless, with the notice.
env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 "$kavrel" run "$work/still" --until 500 \
  >"$work/fallback.out" 2>"$work/fallback.err"
grep -qx "kavrel: no display available, running headless" "$work/fallback.err" ||
  { echo "no fallback notice:"; cat "$work/fallback.err"; exit 1; }
if env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 "$kavrel" run "$work/still" --backend sdl --until 500 \
  2>"$work/forced.err"; then
  echo "--backend sdl without a display must fail"; exit 1
fi
grep -q "cannot start" "$work/forced.err"
echo "passed"
