#!/usr/bin/env bash
# Runs Kuvo the way `make run` runs it, under Xvfb with an accepted
# agreement, and writes to the main chat through the X server as a user
# would: Ctrl+, opens the settings window, whose "Full history" link at the
# foot of its sidebar selects the main chat and brings the main window
# forward; a click on the composer, a message typed with xdotool (the send
# button turns to the accent colour once the draft holds it) and Enter send
# it. The state model posts it once, which the stand-in engine's log shows
# as "POST /api/messages", the draft empties (the send button fades again)
# and the user's bubble, in the sand colour at the right of the list, shows
# below every one before (the list follows its end), the stand-in's echo
# taking the place of the pending row. Made as tall as the screen, the
# window shows more of the chat, the new bubble still the lowest. Colours
# are the warm light palette's. Every wait is for a condition, given up
# after a minute.
# Usage: chat_check.sh BUILD_DIR
set -uo pipefail
source "$(dirname "$0")/check_lib.sh"
begin chat-check "$1"
agreedBefore

# look NAME: "KEY=VALUE" lines of what the main window draws: width, height,
# the composer's text band (its rows of wide card-coloured runs, the lowest
# such band), the lowest row above it of the user's bubbles (whose pixel 36
# points in from the right edge is sand; -1 when none shows) and whether the send button below the band
# is lit (accent pixels at the band's right). For the settings window: its
# height and the box of what its sidebar draws in its lowest 80 rows.
look() {
  x python3 -B - "$xd" "$1" <<'PY'
import importlib.util, sys
spec = importlib.util.spec_from_file_location('xdisplay', sys.argv[1])
xd = importlib.util.module_from_spec(spec)
spec.loader.exec_module(xd)
card, sand, accent = 0xFFFDF9, 0xF1E7DC, 0xBA4A2A
window = xd.find_window(sys.argv[2])
if window is None:
    sys.exit(0)
try:
    width, height, rows = xd.dump(window)
except Exception:
    sys.exit(0)
print('width=%d height=%d' % (width, height))
if sys.argv[2] == 'Settings':
    ground = rows[height - 4][4]
    xs, ys = [], []
    for y in range(height - 80, height):
        for x in range(0, 184):
            if rows[y][x] != ground:
                xs.append(x)
                ys.append(y)
    if xs:
        print('link="%d %d %d %d"' % (min(xs), min(ys), max(xs), max(ys)))
    sys.exit(0)

def longest(row):
    best = run = 0
    for v in row[320:]:
        run = run + 1 if v == card else 0
        best = max(best, run)
    return best

bands, start = [], None
for y in range(height):
    wide = longest(rows[y]) >= 400
    if wide and start is None:
        start = y
    if not wide and start is not None:
        bands.append((start, y - 1))
        start = None
# The bar under the text has runs as wide between its chips and buttons,
# but not the text's two lines of height.
bands = [b for b in bands if b[1] - b[0] >= 50]
if not bands:
    sys.exit(0)
top, bottom = bands[-1]
print('band="%d %d"' % (top, bottom))
lowest = -1
for y in range(top):
    if rows[y][width - 36] == sand:
        lowest = y
print('lowest=%d' % lowest)
lit = any(v == accent for y in range(bottom, min(bottom + 80, height))
          for v in rows[y][width - 160:])
print('lit=%d' % lit)
PY
}
# seen NAME: sets the variables look prints (emptied first).
seen() {
  width="" height="" band="" lowest="" lit="" link=""
  eval "$(look "$1")"
}
win() { x xdotool search --onlyvisible --name "^$1\$" | head -1; }
shown() { [[ -n "$(win "$1")" ]]; }
engineSaw() { grep -qs "$1" "$KUVO_RUN_DIR/engine.log"; }

start 1
timeout "$(patience 60)" env DISPLAY="$(cat "$KUVO_RUN_DIR/display")" "$KUVO_PYTHON" "$xd" shot Kuvo \
  "$scratch/online.png" --until-colors B07A2E,B84A35 || fail "the demo never came online"

# Settings, from the application menu's shortcut.
x xdotool windowfocus --sync "$(win Kuvo)"
x xdotool key ctrl+comma
waitFor "the settings window" shown Settings
linkDrawn() {
  seen Settings
  [[ -n "$link" ]]
}
waitFor "the settings sidebar's foot" linkDrawn
read -r lx0 ly0 lx1 ly1 <<<"$link"
x xdotool mousemove --window "$(win Settings)" $(((lx0 + lx1) / 2)) $(((ly0 + ly1) / 2)) click 1

# The main chat: its composer, below whatever cards the demo leaves open.
composerDrawn() {
  seen Kuvo
  [[ -n "$band" ]]
}
waitFor "the main chat's composer" composerDrawn
x python3 "$xd" shot Kuvo "$scratch/chat.png"

before=$lowest
read -r top bottom <<<"$band"
((!lit)) || fail "the send button is lit before anything was typed"

x xdotool windowfocus --sync "$(win Kuvo)"
x xdotool mousemove --window "$(win Kuvo)" 700 $(((top + bottom) / 2)) click 1
x xdotool type --delay 30 "Hello from the X server"
lit() {
  seen Kuvo
  [[ "$lit" == 1 ]]
}
waitFor "the send button lit by the typed draft" lit
x xdotool key Return
waitFor "the message at the stand-in engine" engineSaw "POST /api/messages$"
sent() {
  seen Kuvo
  [[ "$lit" == 0 && -n "$lowest" ]] && ((lowest > before))
}
waitFor "the user's new bubble and an empty draft" sent
x python3 "$xd" shot Kuvo "$scratch/sent.png"
sentAt=$lowest

# As tall as the screen: the list builds the rows that now fit while it
# lays out, and the new bubble stays the lowest.
read -r _ screenHeight <<<"$(x xdotool getdisplaygeometry)"
x xdotool windowmove "$(win Kuvo)" 160 0
x xdotool windowsize "$(win Kuvo)" 1120 "$screenHeight"
tall() { [[ "$(geometry | cut -d' ' -f4)" == "$screenHeight" ]]; }
waitFor "the taller window" tall
grown() {
  kill -0 "$(cat "$KUVO_RUN_DIR/kuvo.pid")" 2>/dev/null || fail "the application ended on the resize"
  seen Kuvo
  [[ -n "$band" && "$height" -gt 800 && -n "$lowest" ]] && ((lowest > sentAt))
}
waitFor "the chat laid out in the taller window" grown
(($(grep -c "POST /api/messages$" "$KUVO_RUN_DIR/engine.log") == 1)) ||
  fail "the message reached the engine more than once"
stop
echo "PASS"
