#!/usr/bin/env bash
# Runs Kuvo the way `make run` runs it, under Xvfb with an accepted
# agreement, and clicks a task row of the navigation column through the X
# server: the demo's quiet running task, found by the danger colour of its
# clock tile and its "No new activity" line (the only danger-coloured pixels
# of the column below the alert bars), after scrolling the task groups down
# until it shows. The click selects it: the row takes the selected ground
# (neither the card colour nor the hover colour) and the state model opens
# the task, which the stand-in engine's log shows as "GET /api/tasks/4".
# Every wait is for a condition, given up after a minute.
# Usage: nav_check.sh BUILD_DIR
set -uo pipefail
source "$(dirname "$0")/check_lib.sh"
begin nav-check "$1"
agreedBefore

# quiet: "X0 Y0 X1 Y1" of the danger-coloured pixels left of x 320 in the
# rows that are not an alert bar (whose colour reaches across the window);
# nothing when there are none.
quiet() {
  x python3 -B - "$xd" <<'PY'
import importlib.util, sys
spec = importlib.util.spec_from_file_location('xdisplay', sys.argv[1])
xd = importlib.util.module_from_spec(spec)
spec.loader.exec_module(xd)
danger = 0xB84A35
window = xd.find_window('Kuvo')
if window is None:
    sys.exit(0)
width, height, rows = xd.dump(window)
xs, ys = [], []
for y in range(height):
    row = rows[y]
    if row[width - 20] == danger:
        continue
    for xx in range(min(320, width)):
        if row[xx] == danger:
            xs.append(xx)
            ys.append(y)
if xs:
    print(min(xs), min(ys), max(xs), max(ys))
PY
}
# pixel X Y: the colour at the point, as RRGGBB.
pixel() {
  x python3 -B - "$xd" "$1" "$2" <<'PY'
import importlib.util, sys
spec = importlib.util.spec_from_file_location('xdisplay', sys.argv[1])
xd = importlib.util.module_from_spec(spec)
spec.loader.exec_module(xd)
window = xd.find_window('Kuvo')
width, height, rows = xd.dump(window)
print('%06X' % rows[int(sys.argv[3])][int(sys.argv[2])])
PY
}
win() { x xdotool search --onlyvisible --name '^Kuvo$' | head -1; }
window=""
# Scrolls the task groups one step down, then says whether the quiet task shows.
# The wheel turns just above the connection line at the column's foot: the
# task groups' scroll ends there however tall the rows above it stand (the
# needs-you group, the feature pages' rows), which in a short window leave
# the task groups only a few rows.
scrolledToQuiet() {
  [[ -n "$(quiet)" ]] && return 0
  local HEIGHT
  [[ -n "$window" ]] || window=$(win)
  eval "$(x xdotool getwindowgeometry --shell "$window" | grep '^HEIGHT=')"
  x xdotool mousemove --window "$window" 160 $((HEIGHT - 56)) click 5
  return 1
}

start 1
timeout "$(patience 60)" env DISPLAY="$(cat "$KUVO_RUN_DIR/display")" "$KUVO_PYTHON" "$xd" shot Kuvo \
  "$scratch/online.png" --until-colors B07A2E,B84A35 || fail "the demo never came online"
waitForTries "the quiet task's row" 30 scrolledToQuiet
read -r qx0 qy0 qx1 qy1 <<<"$(quiet)"
cy=$(((qy0 + qy1) / 2))
x xdotool mousemove --window "$(win)" $(((qx0 + qx1) / 2)) "$cy" click 1
opened() { grep -qs "GET /api/tasks/4$" "$KUVO_RUN_DIR/engine.log"; }
waitFor "the state model to open task 4" opened
# The row's ground beside its tile, 16 points in from the column's edge. The
# row is found again: the column scrolls a chosen row wholly into view.
chosen() {
  local c x0 y0 x1 y1
  read -r x0 y0 x1 y1 <<<"$(quiet)"
  [[ -n "$y1" ]] || return 1
  c=$(pixel 16 $(((y0 + y1) / 2)))
  [[ "$c" != "FFFDF9" && "$c" != "F3ECE3" && "$c" != "F3EDE5" ]]
}
waitFor "the selected look of the row" chosen
x python3 "$xd" shot Kuvo "$scratch/selected.png"
stop
echo "PASS"
