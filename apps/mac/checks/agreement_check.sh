#!/usr/bin/env bash
# Runs Kuvo the way `make run` runs it, on a fresh home under Xvfb, and goes
# through the agreement gate as a new user would: the gate is the first
# screen even once the application is online (none of the demo's alert bars
# shows), with the language switch at the right of its title row, English
# current; a click on "中文" through the X server makes the Chinese option
# current in the next frames and writes "zh-Hans" to the language file; a
# click on "Agree and continue" writes agreement.json with the version
# "2026-11-10" and the gate gives way to the main window's alert bars; the
# next start shows them without a gate. Buttons are found by their colours
# in the warm light palette. Every wait is for a condition, given up after a
# minute.
# Usage: agreement_check.sh BUILD_DIR
set -uo pipefail
source "$(dirname "$0")/check_lib.sh"
begin agreement-check "$1"
# The gate itself is checked: run.sh must not accept it for the demo's home.
export KUVO_DEMO_AGREE=0
prefs="$KUVO_RUN_DIR/home/.config/kuvo"

# box RRGGBB TOP BOTTOM: "X0 Y0 X1 Y1", the window-space box of the pixels of
# exactly that colour between the two rows; nothing when there are none.
box() {
  x python3 -B - "$xd" "$1" "$2" "$3" <<'PY'
import importlib.util, sys
spec = importlib.util.spec_from_file_location('xdisplay', sys.argv[1])
xd = importlib.util.module_from_spec(spec)
spec.loader.exec_module(xd)
colour, top, bottom = int(sys.argv[2], 16), int(sys.argv[3]), int(sys.argv[4])
window = xd.find_window('Kuvo')
if window is None:
    sys.exit(0)
width, height, rows = xd.dump(window)
xs, ys = [], []
for y in range(max(top, 0), min(bottom, height)):
    for xx, v in enumerate(rows[y]):
        if v == colour:
            xs.append(xx)
            ys.append(y)
if xs:
    print(min(xs), min(ys), max(xs), max(ys))
PY
}
click() { x xdotool mousemove --window "$(x xdotool search --onlyvisible --name '^Kuvo$' | head -1)" "$1" "$2" click 1; }
# The current option of the language switch: the card-coloured button in the
# title row.
current() { box FFFDF9 0 120; }
hasBox() { [[ -n "$("$@")" ]]; }
paired() { grep -qs '"deviceId"' "$prefs/credentials.json"; }

start 1
waitFor "current language option" hasBox current
read -r ex0 ey0 ex1 ey1 <<<"$(current)"
# Online behind the gate: paired, yet no alert bar is drawn.
waitFor "pairing" paired
sleep 1
x python3 "$xd" shot Kuvo "$scratch/gate.png"
[[ -z "$(box B07A2E 0 740)$(box B84A35 0 740)" ]] || fail "an alert bar shows through the gate"
((ex0 > 560)) || fail "the current option sits at x $ex0, want the title row's right half"

# "中文", left of "English", through the X server.
click $((ex0 - 28)) $(((ey0 + ey1) / 2))
chineseLanguage() { [[ "$(cat "$prefs/language" 2>/dev/null)" == "zh-Hans" ]]; }
waitFor "the language file" chineseLanguage
movedLeft() {
  local cx0 rest
  read -r cx0 rest <<<"$(current)"
  [[ -n "$cx0" ]] && ((cx0 < ex0))
}
waitFor "the Chinese option current" movedLeft

# "Agree and continue": the accent button at the bottom right.
waitFor "the agree button" hasBox box BA4A2A 600 740
read -r ax0 ay0 ax1 ay1 <<<"$(box BA4A2A 600 740)"
click $(((ax0 + ax1) / 2)) $(((ay0 + ay1) / 2))
agreed() { grep -qs '"version":"2026-11-10"' "$prefs/agreement.json"; }
waitFor "agreement.json" agreed
timeout "$(patience 60)" env DISPLAY="$(cat "$KUVO_RUN_DIR/display")" "$KUVO_PYTHON" "$xd" shot Kuvo \
  "$scratch/online.png" --until-colors B07A2E,B84A35 ||
  fail "the alert bars did not follow the gate"
stop

start 2
timeout "$(patience 60)" env DISPLAY="$(cat "$KUVO_RUN_DIR/display")" "$KUVO_PYTHON" "$xd" shot Kuvo \
  "$scratch/again.png" --until-colors B07A2E,B84A35 ||
  fail "the second start did not reach the alert bars"
stop
echo "PASS"
