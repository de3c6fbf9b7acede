#!/usr/bin/env bash
# Runs Kuvo the way `make run` runs it, under Xvfb, and uses its menus as a
# person at the display would: the stand-in's menu-bar strip shows Kuvo's
# menus (a click on each title opens "Kuvo", "File", "Edit" and "Window") and,
# at its right, the status item; "Send Test Notification" chosen from the
# status item's menu delivers a notification whose identifier begins
# "zib-test:", titled "Kuvo test notification" with the body "If you can see
# this, Kuvo notifications are working" (read from the stand-ins' call
# record); a click on its banner brings the hidden main window back; Ctrl+Q
# quits through the menu's quit role with status 0, after writing "{}" to
# drafts.json. Every wait is for a condition, given up after a minute.
# Usage: menu_check.sh BUILD_DIR
set -uo pipefail
source "$(dirname "$0")/check_lib.sh"
begin menu-check "$1"
export KUVO_STANDIN_LOG="$scratch/standin.log"

shown() { x xdotool search --onlyvisible --name "^$1\$" >/dev/null; }
# The names of the pop-up menus open now.
menus() {
  local w
  for w in $(x xdotool search --onlyvisible --name ' menu$|^menu$'); do x xdotool getwindowname "$w"; done
}

agreedBefore
start ""
waitFor "menu-bar strip" shown "Menu Bar"
read -r width _ <<<"$(x xdotool getdisplaygeometry)"

# The first four titles, found by clicking along the strip, where the titles
# stand side by side from its left edge; each click opens the menu under the
# pointer in place of the one before.
titles=()
for ((at = 14; at < 400 && ${#titles[@]} < 4; at += 8)); do
  stripClick "$at"
  [[ " ${titles[*]} " == *" ${menuName% menu} "* ]] || titles+=("${menuName% menu}")
done
[[ "${titles[*]}" == "Kuvo File Edit Window" ]] ||
  fail "the strip shows the menus '${titles[*]}', want Kuvo, File, Edit and Window first"
x xdotool mousemove 700 600 click 1
waitFor "the menu to close" test -z "$(menus)"

# The status item is the strip's rightmost; its menu: Open Kuvo, New Task,
# Next in Needs You, Highlights, a separator, Send Test Notification.
x xdotool mousemove $((width - 20)) 12 click 1
waitFor "status item menu" shown menu
eval "$(x xdotool getwindowgeometry --shell "$(x xdotool search --onlyvisible --name '^menu$')")"
x xdotool mousemove $((X + 40)) $((Y + 4 + 4 * 22 + 9 + 11)) click 1
waitFor "the test notification's banner" shown "Kuvo test notification"
python3 - "$KUVO_STANDIN_LOG" <<'PY' || fail "the notification record is not the test notification's"
import json, sys
shown = [e for e in map(json.loads, open(sys.argv[1], encoding="utf-8"))
         if e["tool"] == "UNUserNotificationCenter"]
assert len(shown) == 1, shown
n = shown[0]
assert n["identifier"].startswith("zib-test:"), n
assert n["title"] == "Kuvo test notification", n
assert n["body"] == "If you can see this, Kuvo notifications are working", n
PY

# Hidden by a close request, the main window comes back when the banner is
# clicked.
x python3 "$xd" close Kuvo
waitFor "the window to hide" mapState IsUnMapped
x xdotool mousemove --window "$(x xdotool search --onlyvisible --name '^Kuvo test notification$')" \
  60 30 click 1
waitFor "the window after the banner's click" mapState IsViewable

# Ctrl+Q is Command+Q here: the menu's quit role ends the process.
x xdotool windowfocus --sync "$(x xdotool search --onlyvisible --name '^Kuvo$' | head -1)"
x xdotool key ctrl+q
wait "$runner"
status=$?
runner=""
[[ $status == 0 ]] || fail "exit status $status after Ctrl+Q, want 0"
drafts=$(cat "$KUVO_RUN_DIR/home/.config/kuvo/drafts.json")
[[ "$drafts" == "{}" ]] || fail "drafts.json holds '$drafts', want '{}'"
echo "PASS"
