# Sourced by the shell's end-to-end checks under Xvfb (run_check.sh,
# appearance_check.sh, menu_check.sh, agreement_check.sh, report_check.sh,
# nav_check.sh, chat_check.sh, scale_check.sh):
# the scratch folder and run.sh's folder, failing with run.sh's output,
# waits, the window's state, starting and stopping the application, and an
# accepted agreement.

# begin NAME BUILD_DIR: sets build, root, xd and scratch, a folder under the
# build tree (nothing else cleans it while the check runs) that goes at exit
# with the application, and run.sh's folder inside it.
begin() {
  build=$(cd "$2" && pwd)
  root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)
  xd="$root/tools/run/xdisplay.py"
  source "$root/base/testing/patience.sh"
  source "$root/tools/run/python.sh"
  scratch=$(mktemp -d "$build/$1.XXXXXX")
  runner=""
  trap '[[ -n "$runner" ]] && kill "$runner" 2>/dev/null; wait; rm -rf "$scratch"' EXIT
  export KUVO_RUN_DIR="$scratch/run"
  # run.sh's own screenshot, which only run_check.sh and windows_check.sh
  # look at (they turn it back on), is work the other checks need not wait on.
  export KUVO_RUN_SCREENSHOT=0
  # The demo's streamed answer would change the screens they read as it
  # grows; the check that wants one starts it itself.
  export KUVO_RUN_STREAM=0
  unset DISPLAY ORVO_LOCALE
}
# fail MESSAGE: the check fails, showing what run.sh printed.
fail() {
  echo "FAIL: $*"
  cat "$scratch"/run*.log
  diagnose
  echo "FAIL: $*"
  exit 1
}
# diagnose: what the display and the application's threads were doing, for
# a failure that only shows on a loaded machine.
diagnose() {
  echo "--- windows on the display"
  [[ -s "$KUVO_RUN_DIR/display" ]] && x xwininfo -root -tree 2>&1 | grep -v '(has no name)' | head -20
  echo "--- the application's threads"
  [[ -s "$KUVO_RUN_DIR/kuvo.pid" ]] &&
    ps -L -o pid,lwp,stat,wchan:24,etime,comm -p "$(cat "$KUVO_RUN_DIR/kuvo.pid")" 2>&1 | head -40
  echo "--- Xvfb"
  tail -5 "$KUVO_RUN_DIR/xvfb.log" 2>/dev/null
  echo "--- the application's log"
  tail -30 "$KUVO_RUN_DIR/home/Library/Application Support/Kuvo/kuvo.log" 2>/dev/null
}
# waitForTries DESCRIPTION TRIES COMMAND...: as waitFor, for a command that
# moves the screen on at each try (a wheel step): given up only once it has
# had both its TRIES and its time, so that a loaded machine, where each try
# is slower, does not cut the search short.
waitForTries() {
  local what=$1 tries=$2 bound made=0
  bound=$(patience 60)
  local until=$((SECONDS + bound))
  shift 2
  until "$@"; do
    kill -0 "$runner" 2>/dev/null || fail "run.sh ended while waiting for $what"
    made=$((made + 1))
    ((SECONDS < until || made < tries)) || fail "no $what after $made tries and $bound s"
    sleep 0.2
  done
}
# waitFor DESCRIPTION COMMAND...: until the command succeeds, given up after
# $(patience 60) seconds, or wait_seconds when the caller sets it (however
# long each try takes, as a screen dump does on a loaded machine), or when
# run.sh ends.
waitFor() {
  local what=$1 bound
  bound=$(patience "${wait_seconds:-60}")
  local until=$((SECONDS + bound))
  shift
  until "$@"; do
    kill -0 "$runner" 2>/dev/null || fail "run.sh ended while waiting for $what"
    ((SECONDS < until)) || fail "no $what after $bound s"
    sleep 0.2
  done
}
# x COMMAND...: runs the command on the check's display.
x() { DISPLAY=$(cat "$KUVO_RUN_DIR/display") "$@"; }
# stripClick X: a click at X on the stand-in's menu-bar strip, which opens the
# menu of the title there in place of any open one. Each opening is a new
# pop-up window, so the wait is for that window, however late a loaded
# machine handles the click; a click beside every title opens none and fails
# the check. Sets menuName to the pop-up's name ("<title> menu").
stripClick() {
  local before
  before=$(x xdotool search --onlyvisible --name ' menu$|^menu$' 2>/dev/null | sort)
  x xdotool mousemove "$1" 12 click 1
  waitFor "menu opened by a click at $1 on the menu-bar strip" newMenu "$before"
  menuName=$(x xdotool getwindowname "$menuId")
}
# newMenu WINDOWS: a pop-up menu is shown that is none of WINDOWS; sets menuId.
newMenu() {
  local w
  for w in $(x xdotool search --onlyvisible --name ' menu$|^menu$' 2>/dev/null); do
    grep -qx "$w" <<<"$1" || { menuId=$w; return 0; }
  done
  return 1
}
# The main window's "X Y WIDTH HEIGHT MAPSTATE".
geometry() { x python3 "$xd" geometry Kuvo; }
mapState() { [[ "$(geometry | cut -d' ' -f5)" == "$1" ]]; }
# start N [SECONDS]: run.sh in the background, its output in runN.log, until
# the main window is shown. SECONDS (default 60, scaled by patience) bounds the
# wait for the display, which comes after the stand-ins have started: a check
# whose stand-in engine first generates a large world gives it more.
start() {
  # The last run's files would otherwise point the waits below at its
  # display, already gone, until run.sh gets round to removing them.
  rm -f "$KUVO_RUN_DIR/display" "$KUVO_RUN_DIR/kuvo.pid"
  "$root/tools/run.sh" "$build" >"$scratch/run$1.log" 2>&1 &
  runner=$!
  wait_seconds=${2:-60} waitFor "display" test -s "$KUVO_RUN_DIR/display"
  waitFor "window" mapState IsViewable
}
# stop: SIGINT to the application; run.sh's status must be 0.
stop() {
  kill -INT "$(cat "$KUVO_RUN_DIR/kuvo.pid")"
  wait "$runner"
  local status=$?
  runner=""
  [[ $status == 0 ]] || fail "exit status $status after SIGINT, want 0"
}
# agreedBefore: the agreement was accepted before, for checks about what
# lies behind the agreement gate.
agreedBefore() {
  mkdir -p "$KUVO_RUN_DIR/home/.config/kuvo"
  printf '{"version":"2026-11-10","at":1800000000}\n' >"$KUVO_RUN_DIR/home/.config/kuvo/agreement.json"
}
