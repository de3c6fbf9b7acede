#!/usr/bin/env bash
# Runs Kuvo the way `make run` runs it, under Xvfb, and checks what a user
# would see: a window named "Kuvo", 1120 by 740 the first time; the
# application pairs with the stand-in engine by itself and, once online,
# shows the demo's two alerts as full-width bars in the warm light palette's
# amber and danger over its ground colour; a close request hides the window
# while the process keeps running; SIGINT ends it with status 0 and leaves
# "{}" in drafts.json; the next start puts the window where it was moved to,
# from the bounds kept under "main". Every wait is for a condition.
# Usage: run_check.sh BUILD_DIR
set -uo pipefail
build=$(cd "$1" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
xd="$root/tools/run/xdisplay.py"
# Under the build tree: nothing else cleans it while the check runs.
scratch=$(mktemp -d "$build/run-check.XXXXXX")
runner=""
trap '[[ -n "$runner" ]] && kill "$runner" 2>/dev/null; wait; rm -rf "$scratch"' EXIT
export KUVO_RUN_DIR="$scratch/run"
unset DISPLAY ORVO_LOCALE

fail() { echo "FAIL: $*"; exit 1; }
waitFor() {  # waitFor DESCRIPTION COMMAND...: until the command succeeds
  local what=$1
  shift
  until "$@"; do
    kill -0 "$runner" 2>/dev/null || fail "run.sh ended while waiting for $what"
    sleep 0.2
  done
}
geometry() { DISPLAY=$(cat "$KUVO_RUN_DIR/display") python3 "$xd" geometry Kuvo; }
mapState() { [[ "$(geometry | cut -d' ' -f5)" == "$1" ]]; }
start() {
  "$root/tools/run.sh" "$build" >"$scratch/run$1.log" 2>&1 &
  runner=$!
  waitFor "the display" test -s "$KUVO_RUN_DIR/display"
  waitFor "the window" mapState IsViewable
}
stop() {  # stop: SIGINT to the application; run.sh's status must be 0
  kill -INT "$(cat "$KUVO_RUN_DIR/kuvo.pid")"
  wait "$runner"
  local status=$?
  runner=""
  [[ $status == 0 ]] || { cat "$scratch"/run*.log; fail "exit status $status after SIGINT, want 0"; }
}

# The agreement was accepted before: the check is about what lies behind
# the agreement gate.
mkdir -p "$KUVO_RUN_DIR/home/.config/kuvo"
printf '{"version":"2026-11-10","at":1800000000}\n' >"$KUVO_RUN_DIR/home/.config/kuvo/agreement.json"
start 1
read -r x y w h state <<<"$(geometry)"
[[ "$w $h" == "1120 740" ]] || fail "the first window is $w x $h, want 1120 x 740"

# Online: the alert bars and the ground below them, in the screenshot that
# run.sh saves and in one taken now.
waitFor "run.sh's screenshot" test -s "$KUVO_RUN_DIR/screenshot.png"
DISPLAY=$(cat "$KUVO_RUN_DIR/display") python3 "$xd" shot Kuvo "$scratch/online.png" \
  --until-colors B07A2E,B84A35,FAF6F0
grep -q '"deviceId"' "$KUVO_RUN_DIR/home/.config/kuvo/credentials.json" ||
  fail "no credentials after pairing"

# Moved, so that the next start shows where the bounds come from.
win=$(DISPLAY=$(cat "$KUVO_RUN_DIR/display") xdotool search --name '^Kuvo$' | head -1)
DISPLAY=$(cat "$KUVO_RUN_DIR/display") xdotool windowmove "$win" 200 150
moved() { [[ "$(geometry | cut -d' ' -f1,2)" == "200 150" ]]; }
waitFor "the move" moved

# A close request hides the window; the process stays.
DISPLAY=$(cat "$KUVO_RUN_DIR/display") python3 "$xd" close Kuvo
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
