#!/usr/bin/env bash
# Menus and dialog answers on the SDL display backend under Xvfb (no window
# manager).  The still scene example gets a menu bar, asks a Yes/No box and
# opens a file dialog when it starts; the input script's `answer` and
# `choose` lines answer both, as they do headless.  A real X click on the bar
# opens the File popup: the native window, grabbed from the X screen, shows
# the bar and the open popup exactly as the headless screen does; a click on
# its item reaches the scripts as EV_COMMAND.
# Usage: menus_dialogs_test.sh KAVREL SCENE_DIR WORK_DIR
set -euo pipefail
kavrel=$1 scene=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)
for tool in Xvfb xdotool xwd; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is missing (scripts/setup.sh installs it)"
    exit 77
  fi
done

rm -rf "$work" && mkdir -p "$work" && cp -r "$scene" "$work/app"
main="$work/app/PAR/MAIN.PAR"
sed -i '/TIMER 1, 1/d' "$main"
mkdir -p "$work/app/DATA" && echo x >"$work/app/DATA/SCORE.TXT"
# File (popup 1) and Edit (popup 2) on the bar; a box and a file dialog
# answered by the input script; every command printed.
python3 - "$main" <<'PY'
import sys
path = sys.argv[1]
text = open(path, newline="").read()
eol = "\r\n" if "\r\n" in text else "\n"
start = eol.join([
    'MENU 1, "&File"', 'MENU 1, 1, "&Open"', 'MENU 1, 2, "&Save"',
    'MENU 2, "&Edit"', 'MENU 2, 1, "&Undo"', 'MBAR SHOW',
    'VAR answer', 'VAR name$',
    'MESSAGE "Save the scene?", "Scene", MB_YESNO -> answer',
    'FILE OPEN "Load", "", "", 0, "" -> name$',
    'CPRINT "box %i file [%s]", answer, name$', ''])
commands = eol.join(['IF EVENT = EV_COMMAND', '  CPRINT "command %i", COMMAND', '  RETURN', 'END', ''])
anchor = '  CPRINT "the scene is up"'
assert anchor in text
text = text.replace(anchor, start + anchor, 1)
text = text.replace("IF EVENT = EV_CLOSE", commands + "IF EVENT = EV_CLOSE", 1)
open(path, "w", newline="").write(text)
PY
caption="A house, a tree and a ball"
answers='0 answer no
0 choose "data\\score.txt"'

# Headless: the answers, a click on File (client y -10 is on the bar), then
# Save (the popup's second item, client y 30); a screenshot with the popup
# open, and a run that goes on to the command and the close.
printf '%s\n300 click left 20 -10 in "%s"\n400 end\n' "$answers" "$caption" >"$work/open.events"
"$kavrel" run "$work/app" --backend headless --events "$work/open.events" --until 5000 \
  --screenshot "$work/headless-open.png" >/dev/null 2>&1
printf '%s\n300 click left 20 -10 in "%s"\n500 click left 30 30 in "%s"\n700 close\n' \
  "$answers" "$caption" "$caption" >"$work/all.events"
"$kavrel" run "$work/app" --backend headless --events "$work/all.events" --until 5000 \
  --screenshot "$work/headless-closed.png" >"$work/headless.out" 2>&1
# No is 7; the dialog gives the name as the application's own path.
printf 'Scene: Save the scene?\nbox 7 file [DATA/SCORE.TXT]\nthe scene is up\ncommand 102\ngoodbye\n' \
  >"$work/expected.out"
diff -u "$work/expected.out" "$work/headless.out" || { echo "the headless run went otherwise"; exit 1; }

# SDL: the same answers from the input script, the clicks from xdotool; the
# bar is 19 pixels high above the client area in the native window.
printf '%s\n' "$answers" >"$work/answers.events"
cat >"$work/drive.sh" <<DRIVE
set -euo pipefail
"$kavrel" run "$work/app" --backend sdl --scale 1 --until 20000 --events "$work/answers.events" \
  >"$work/sdl.out" 2>&1 &
pid=\$!
wid=\$(timeout 10 xdotool search --sync --name "^$caption\\\$" | head -n 1)
sleep 0.3
xdotool mousemove --window "\$wid" 20 9 click 1
sleep 0.3
xwd -root -silent >"$work/open.xwd"
xdotool getwindowgeometry --shell "\$wid" >"$work/geometry"
xdotool mousemove --window "\$wid" 30 49 click 1
sleep 0.3
xwd -root -silent >"$work/closed.xwd"
kill -TERM \$pid
wait \$pid
DRIVE
timeout 60 "$here/with_xvfb.sh" 800x600x24 bash "$work/drive.sh" || {
  echo "the SDL run failed"; cat "$work/sdl.out" 2>/dev/null; exit 1; }

diff -u "$work/headless.out" "$work/sdl.out" || { echo "the SDL run printed otherwise"; exit 1; }
python3 - "$work" <<'PY'
import os, sys
sys.path.insert(0, os.environ.get("IMAGES_DIR", "."))
import images
work = sys.argv[1]
geometry = dict(line.split("=", 1) for line in open(work + "/geometry").read().split())
x, y = int(geometry["X"]), int(geometry["Y"])
w, h = int(geometry["WIDTH"]), int(geometry["HEIGHT"])
# The native window holds the 19 rows of the bar above the 320x240 client area.
if (w, h) != (320, 259):
    sys.exit("the native window is %dx%d, not the bar and client area's 320x259" % (w, h))
_, _, open_headless = images.read_png(work + "/headless-open.png")
_, _, closed_headless = images.read_png(work + "/headless-closed.png")
# The headless frame puts the bar at (4, 22), the client area below it.
shown, _ = images.differences(open_headless, 4, 22, closed_headless, 4, 22, w, h)
if shown < 200:
    sys.exit("the headless popup covers only %d pixels" % shown)
for grab, headless, what in (("open.xwd", open_headless, "with the popup open"),
                             ("closed.xwd", closed_headless, "after the command")):
    _, _, screen = images.read_xwd(work + "/" + grab)
    count, first = images.differences(headless, 4, 22, screen, x, y, w, h)
    if count:
        sys.exit("%s: %d pixels of the X screen differ from the headless screen; first %r" % (what, count, first))
print("the window shows the bar and the popup as the headless screen does")
PY
echo "passed"
