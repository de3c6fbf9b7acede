#!/usr/bin/env bash
# Runs Kuvo the way `make run` runs it, under Xvfb, and checks what a user
# would see: a window named "Kuvo", 1120 by 740 the first time; the
# application pairs with the stand-in engine by itself, joins it to the
# signed-in demo account (the engine stays locked until then) and, once
# online, shows the demo's two alerts as full-width bars in the warm light
# palette's amber and danger over its ground colour; a close request hides the window
# while the process keeps running; SIGINT ends it with status 0 and leaves
# "{}" in drafts.json; the next start puts the window where it was moved to,
# from the bounds kept under "main". Every wait is for a condition, given up
# after a minute.
# Usage: run_check.sh BUILD_DIR
set -uo pipefail
source "$(dirname "$0")/check_lib.sh"
begin run-check "$1"
KUVO_RUN_SCREENSHOT=1

agreedBefore
start 1
read -r x y w h state <<<"$(geometry)"
[[ "$w $h" == "1120 740" ]] || fail "the first window is $w x $h, want 1120 x 740"

# Online: the alert bars across the window (below them the navigation
# column and the page share the width), in the screenshot that run.sh saves
# and in one taken now.
waitFor "run.sh's screenshot" test -s "$KUVO_RUN_DIR/screenshot.png"
x python3 "$xd" shot Kuvo "$scratch/online.png" \
  --until-colors B07A2E,B84A35
grep -q '"deviceId"' "$KUVO_RUN_DIR/home/.config/kuvo/credentials.json" ||
  fail "no credentials after pairing"
# Joined to the demo account: the session records the engine's device in it.
joined() {
  python3 - "$KUVO_RUN_DIR/home/.config/kuvo/cloud.json" <<'PY'
import json, sys
session = json.load(open(sys.argv[1]))
sys.exit(0 if session.get("joined") and session.get("zibDevice", "").startswith("host-") else 1)
PY
}
waitFor "the engine's join to the demo account" joined
# The engine's privacy records lie where the application reads them.
grep -q '"responsible":"[^"]*/standin/tools/node"' "$KUVO_RUN_DIR/home/.zib/privacy/node.json" ||
  fail "no privacy record of the engine's node run time"

# Moved, so that the next start shows where the bounds come from.
win=$(x xdotool search --name '^Kuvo$' | head -1)
x xdotool windowmove "$win" 200 150
moved() { [[ "$(geometry | cut -d' ' -f1,2)" == "200 150" ]]; }
waitFor "the move" moved

# A close request hides the window; the process stays.
x python3 "$xd" close Kuvo
waitFor "the window to hide" mapState IsUnMapped
kill -0 "$(cat "$KUVO_RUN_DIR/kuvo.pid")" || fail "the application ended on a close request"

stop
drafts=$(cat "$KUVO_RUN_DIR/home/.config/kuvo/drafts.json")
[[ "$drafts" == "{}" ]] || fail "drafts.json holds '$drafts', want '{}'"
grep -q '"main"' "$KUVO_RUN_DIR/home/.config/Kuvo/window-state.json" || fail "no bounds under main"

start 2
read -r x y w h state <<<"$(geometry)"
[[ "$x $y $w $h" == "200 150 1120 740" ]] || fail "the second start shows $x,$y $w x $h, want 200,150 1120 x 740; kept: $(cat "$KUVO_RUN_DIR/home/.config/Kuvo/window-state.json")"
stop
echo "PASS"
