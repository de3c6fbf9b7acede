#!/usr/bin/env bash
# Runs Kuvo the way `make run` runs it, under Xvfb, on a home whose saved
# theme is dark and that has not seen the agreement, and reads the screen
# back: the headless run accepts the agreement for its own home and writes
# its screenshot, dark (the demo's alert bar in the warm dark palette's amber
# #E0A85A across it); the key hints of the search modal (Command-K) and the
# chips of Settings › AI each sit on one line (no chip of the dark card
# colour #2C2520 taller than one line and narrower than it is tall); the main
# window cannot be sized below its minimum of 900 by 600; Command-W closes
# Settings, Command-M minimises the main window (its X state Iconic) and,
# once it is back, Command-W hides it (unmapped, no longer Iconic) while the
# process keeps running. Left Control is Command here. Every wait is for a
# condition, given up after a minute.
# Usage: windows_check.sh BUILD_DIR
set -uo pipefail
source "$(dirname "$0")/check_lib.sh"
begin windows-check "$1"
KUVO_RUN_SCREENSHOT=1
prefs="$KUVO_RUN_DIR/home/.config/kuvo"
mkdir -p "$prefs"
printf 'dark\n' >"$prefs/appearance"

# chips NAME RRGGBB: "COUNT WRAPPED" of the chips of that fill colour in the
# window named NAME: small areas of the colour (text inside leaves the fill
# around it connected), those on one line (at most 24 pixels high and wider
# than high) counted, those taller than one line and narrower than high
# (letters stacked one per line) listed as wrapped.
chips() {
  x python3 -B - "$xd" "$1" "$2" <<'PY'
import importlib.util, sys
spec = importlib.util.spec_from_file_location('xdisplay', sys.argv[1])
xd = importlib.util.module_from_spec(spec)
spec.loader.exec_module(xd)
colour = int(sys.argv[3], 16)
window = xd.find_window(sys.argv[2])
if window is None:
    print(0, 0)
    sys.exit(0)
width, height, rows = xd.dump(window)
seen = [[False] * width for _ in range(height)]
one_line = wrapped = 0
for y0 in range(height):
    for x0 in range(width):
        if seen[y0][x0] or rows[y0][x0] != colour:
            continue
        stack, x_lo, x_hi, y_lo, y_hi, count = [(x0, y0)], x0, x0, y0, y0, 0
        seen[y0][x0] = True
        while stack:
            cx, cy = stack.pop()
            count += 1
            x_lo, x_hi, y_lo, y_hi = min(x_lo, cx), max(x_hi, cx), min(y_lo, cy), max(y_hi, cy)
            for nx, ny in ((cx + 1, cy), (cx - 1, cy), (cx, cy + 1), (cx, cy - 1)):
                if 0 <= nx < width and 0 <= ny < height and not seen[ny][nx] \
                        and rows[ny][nx] == colour:
                    seen[ny][nx] = True
                    stack.append((nx, ny))
        w, h = x_hi - x_lo + 1, y_hi - y_lo + 1
        if count < 20 or w > 200 or h > 120:
            continue
        if h <= 24 and w > h:
            one_line += 1
        elif h > 24 and h > w:
            wrapped += 1
print(one_line, wrapped)
PY
}
# fits NAME WHAT MIN: at least MIN one-line chips show in the window and
# none is wrapped.
fits() {
  local found wrapped
  read -r found wrapped <<<"$(chips "$1" 2C2520)"
  ((found >= $3)) || return 1
  ((wrapped == 0)) || fail "$wrapped of the $2 wrap a letter a line"
}
state() { x xprop -id "$win" WM_STATE 2>/dev/null | sed -n 's/^[[:space:]]*window state: //p'; }
focusMain() { x xdotool windowfocus --sync "$win"; }

start ""
win=$(x xdotool search --onlyvisible --name '^Kuvo$' | head -1)

# The headless run got past the agreement by itself and saved a dark picture.
waitFor "run.sh's screenshot" test -s "$KUVO_RUN_DIR/screenshot.png"
grep -qs '"version"' "$prefs/agreement.json" || fail "the demo's home did not accept the agreement"
python3 - "$KUVO_RUN_DIR/screenshot.png" <<'PY' || fail "run.sh's screenshot is not dark"
import struct, sys, zlib
data = open(sys.argv[1], 'rb').read()
width, height = struct.unpack('>II', data[16:24])
at, idat = 8, b''
while at < len(data):
    size, kind = struct.unpack('>I4s', data[at:at + 8])
    if kind == b'IDAT':
        idat += data[at + 8:at + 8 + size]
    at += 12 + size
raw = zlib.decompress(idat)
band = bytes.fromhex('E0A85A') * width
stride = 1 + 3 * width
sys.exit(0 if any(raw[y * stride + 1:(y + 1) * stride] == band for y in range(height)) else 1)
PY

# The search modal's key hints.
focusMain
x xdotool key ctrl+k
waitFor "the search modal's key hints" fits Kuvo "search modal's key hints" 5
x xdotool key Escape

# Settings › AI: its chips, then Command-W closes the window.
focusMain
x xdotool key ctrl+comma
settingsShown() { x xdotool search --onlyvisible --name '^Settings$' >/dev/null; }
waitFor "Settings" settingsShown
settings=$(x xdotool search --onlyvisible --name '^Settings$' | head -1)
# The AI list, with its chips, lies below the tab's roles: the wheel brings
# it up (again on each try, until the chips show).
scrolled() {
  x xdotool mousemove --window "$settings" 540 400 click --repeat 8 5
  fits Settings "chips of Settings › AI" 2
}
waitFor "the chips of Settings › AI" scrolled
x xdotool windowfocus --sync "$settings"
x xdotool key ctrl+w
settingsGone() { ! x xdotool search --onlyvisible --name '^Settings$' >/dev/null; }
waitFor "Settings to close on Command-W" settingsGone

# Not below the minimum: the size the window is asked for is held at it.
x xdotool windowsize "$win" 600 400
held() { [[ "$(geometry | cut -d' ' -f3,4)" == "900 600" ]]; }
waitFor "the window held at 900 x 600" held

# Command-M minimises the main window; the status item's "Open Kuvo" brings
# it back.
focusMain
x xdotool key ctrl+m
iconic() { [[ "$(state)" == Iconic ]] && mapState IsUnMapped; }
waitFor "the window minimised" iconic
read -r width _ <<<"$(x xdotool getdisplaygeometry)"
x xdotool mousemove $((width - 20)) 12 click 1
waitFor "status item menu" x xdotool search --onlyvisible --name '^menu$'
eval "$(x xdotool getwindowgeometry --shell "$(x xdotool search --onlyvisible --name '^menu$')")"
x xdotool mousemove $((X + 40)) $((Y + 4 + 11)) click 1
waitFor "the window back" mapState IsViewable

# Command-W hides it; the application keeps running.
focusMain
x xdotool key ctrl+w
hidden() { mapState IsUnMapped && [[ "$(state)" != Iconic ]]; }
waitFor "the window hidden" hidden
kill -0 "$(cat "$KUVO_RUN_DIR/kuvo.pid")" || fail "the application ended on Command-W"

stop
echo "PASS"
