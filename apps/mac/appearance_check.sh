#!/usr/bin/env bash
# Runs Kuvo the way `make run` runs it, under Xvfb, and checks that the
# running application follows its appearance file: "dark" written into
# ~/.config/kuvo/appearance turns the main window dark (the warm palette's
# dark ground #1A1512 across the window), and removing the file brings the
# light ground (#FAF6F0) back. Each wait is for a condition, given up after a
# minute.
# Usage: appearance_check.sh BUILD_DIR
set -uo pipefail
build=$(cd "$1" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
xd="$root/tools/run/xdisplay.py"
# Under the build tree: nothing else cleans it while the check runs.
scratch=$(mktemp -d "$build/appearance-check.XXXXXX")
runner=""
trap '[[ -n "$runner" ]] && kill "$runner" 2>/dev/null; wait; rm -rf "$scratch"' EXIT
export KUVO_RUN_DIR="$scratch/run"
unset DISPLAY ORVO_LOCALE

fail() {
  echo "FAIL: $*"
  cat "$scratch/run.log"
  exit 1
}
# shows NAME COLOUR: until the window shows a full-width band of COLOUR.
shows() {
  timeout 60 python3 "$xd" shot Kuvo "$scratch/$1.png" --until-colors "$2" ||
    fail "the window did not turn $1 (#$2)"
}

# The agreement was accepted before: the check is about what lies behind
# the agreement gate.
mkdir -p "$KUVO_RUN_DIR/home/.config/kuvo"
printf '{"version":"2026-11-10","at":1800000000}\n' >"$KUVO_RUN_DIR/home/.config/kuvo/agreement.json"
"$root/tools/run.sh" "$build" >"$scratch/run.log" 2>&1 &
runner=$!
until test -s "$KUVO_RUN_DIR/display"; do
  kill -0 "$runner" 2>/dev/null || fail "run.sh ended before its display was up"
  sleep 0.2
done
DISPLAY=$(cat "$KUVO_RUN_DIR/display")
export DISPLAY
prefs="$KUVO_RUN_DIR/home/.config/kuvo"

shows light FAF6F0
mkdir -p "$prefs"
printf 'dark\n' >"$prefs/appearance"
shows dark 1A1512
rm "$prefs/appearance"
shows light-again FAF6F0

kill -INT "$(cat "$KUVO_RUN_DIR/kuvo.pid")"
wait "$runner"
status=$?
runner=""
[[ $status == 0 ]] || fail "exit status $status after SIGINT, want 0"
echo "PASS"
