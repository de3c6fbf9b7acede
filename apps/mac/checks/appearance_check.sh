#!/usr/bin/env bash
# Runs Kuvo the way `make run` runs it, under Xvfb, and checks that the
# running application follows its appearance file: "dark" written into
# ~/.config/kuvo/appearance turns the main window dark (the demo's alert bar
# across the window in the warm dark palette's amber #E0A85A), and removing
# the file brings the light amber (#B07A2E) back. Each wait is for a
# condition, given up after a minute.
# Usage: appearance_check.sh BUILD_DIR
set -uo pipefail
source "$(dirname "$0")/check_lib.sh"
begin appearance-check "$1"

# shows NAME COLOUR: until the window shows a full-width band of COLOUR.
shows() {
  timeout "$(patience 60)" "$KUVO_PYTHON" "$xd" shot Kuvo "$scratch/$1.png" --until-colors "$2" ||
    fail "the window did not turn $1 (#$2)"
}

agreedBefore
"$root/tools/run.sh" "$build" >"$scratch/run.log" 2>&1 &
runner=$!
waitFor "display" test -s "$KUVO_RUN_DIR/display"
DISPLAY=$(cat "$KUVO_RUN_DIR/display")
export DISPLAY
prefs="$KUVO_RUN_DIR/home/.config/kuvo"

shows light B07A2E
mkdir -p "$prefs"
printf 'dark\n' >"$prefs/appearance"
shows dark E0A85A
rm "$prefs/appearance"
shows light-again B07A2E

stop
echo "PASS"
