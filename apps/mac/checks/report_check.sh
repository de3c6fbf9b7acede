#!/usr/bin/env bash
# Runs Kuvo the way `make run` runs it, under Xvfb, with the stand-in report
# endpoint that run.sh starts, and answers its report modals as a person at
# the display would. With a "-crash.log" file in the log folder's "crashes"
# and no crash choice yet, the crash modal shows in the main window; its
# "Send", clicked through the X server, delivers a report of kind "crash"
# naming that file, marks the file reported and stores the choice "on". At
# the next start, a new crash file is sent without asking (the report names
# only the new file: the reported one is not asked about again) and no modal
# covers the window; "Send Feedback…" of the Help menu opens the feedback
# modal, and the text typed there reaches the endpoint as the message of a
# report of kind "feedback". Modals and buttons are found by their colours in
# the warm light palette. Every wait is for a condition, given up after a
# minute.
# Usage: report_check.sh BUILD_DIR
set -uo pipefail
source "$(dirname "$0")/check_lib.sh"
begin report-check "$1"
crashes="$KUVO_RUN_DIR/home/Library/Application Support/Kuvo/crashes"
choice="$KUVO_RUN_DIR/home/.config/kuvo/crash-reports"
record="$KUVO_RUN_DIR/reports.jsonl"

# modal: "X0 Y0 X1 Y1", the window-space box of the card-coloured pixels
# right of the navigation column, where only a modal's card draws them;
# nothing when no card of a modal's size shows. sendButton: the centre of
# the accent-coloured pixels in the lower right of that card, where a
# modal's enabled primary button sits.
cardAndButton() {
  x python3 -B - "$xd" <<'PY'
import importlib.util, sys
spec = importlib.util.spec_from_file_location('xdisplay', sys.argv[1])
xd = importlib.util.module_from_spec(spec)
spec.loader.exec_module(xd)
window = xd.find_window('Kuvo')
if window is None:
    sys.exit(0)
width, height, rows = xd.dump(window)
card, accent, left = 0xFFFDF9, 0xBA4A2A, 330
xs, ys = [], []
for y, row in enumerate(rows):
    for x in range(left, width):
        if row[x] == card:
            xs.append(x)
            ys.append(y)
if not xs or max(xs) - min(xs) < 300 or max(ys) - min(ys) < 150:
    sys.exit(0)
x0, y0, x1, y1 = min(xs), min(ys), max(xs), max(ys)
print(x0, y0, x1, y1, end='')
bx, by = [], []
for y in range(y1 - 60, y1):
    for x in range((x0 + x1) // 2, x1):
        if rows[y][x] == accent:
            bx.append(x)
            by.append(y)
if bx:
    print(' %d %d' % ((min(bx) + max(bx)) // 2, (min(by) + max(by)) // 2), end='')
print()
PY
}
modalShown() { [[ -n "$(cardAndButton)" ]]; }
sendEnabled() { [[ "$(cardAndButton | wc -w)" == 6 ]]; }
clickSend() {
  local _x0 _y0 _x1 _y1 bx by
  read -r _x0 _y0 _x1 _y1 bx by <<<"$(cardAndButton)"
  [[ -n "${by:-}" ]] || fail "the modal's Send button went away"
  x xdotool mousemove --window "$(x xdotool search --onlyvisible --name '^Kuvo$' | head -1)" \
    "$bx" "$by" click 1
}
# delivered KIND: the endpoint recorded a report of that kind.
delivered() {
  python3 - "$record" "$1" <<'PY' 2>/dev/null
import json, sys
kinds = [json.loads(json.loads(line)["body"])["kind"] for line in open(sys.argv[1], encoding="utf-8")]
sys.exit(0 if sys.argv[2] in kinds else 1)
PY
}
reported() { grep -qsx "$1" "$crashes/.reported"; }
# checkRecord PYTHON: the assertions over `reports`, the recorded report
# bodies in order of arrival.
checkRecord() {
  python3 - "$record" "$1" <<'PY' || fail "the endpoint's record is not as expected"
import json, sys
lines = [json.loads(line) for line in open(sys.argv[1], encoding="utf-8")]
for line in lines:
    assert line["method"] == "POST" and line["path"] == "/v1/reports", line
    assert line["contentType"] == "application/json", line
reports = [json.loads(line["body"]) for line in lines]
exec(sys.argv[2])
PY
}
# crashFile NAME: a crash file as the application leaves one after a fatal
# error.
crashFile() {
  mkdir -p "$crashes"
  printf 'Kuvo 0.1.0 (dev), started 2026-12-16T10:00:00Z\nfatal error: check\n' >"$crashes/$1"
}

agreedBefore
first=20261216-100000-crash.log
crashFile "$first"
start 1
waitFor "the crash modal" modalShown
[[ ! -e "$choice" ]] || fail "a crash choice was stored before the user answered"
waitFor "the crash modal's Send button" sendEnabled
clickSend
waitFor "the crash report" delivered crash
waitFor "the crash file marked reported" reported "$first"
checkRecord "
assert len(reports) == 1, reports
r = reports[0]
assert r['kind'] == 'crash', r
assert [f['name'] for f in r['files']] == ['$first'], r['files']
assert r['files'][0]['text'], r
"
[[ "$(cat "$choice")" == "on" ]] || fail "the crash choice file holds '$(cat "$choice")', want 'on'"
stop

# The choice "on": a new crash file leaves at start without a question.
second=20261216-110000-crash.log
crashFile "$second"
start 2
waitFor "the crash report sent at start" delivered crash
waitFor "the new crash file marked reported" reported "$second"
checkRecord "
assert len(reports) == 1, reports
assert [f['name'] for f in reports[0]['files']] == ['$second'], reports[0]['files']
"
# The demo's alert bars in their own colours: no modal dims the window.
timeout "$(patience 60)" env DISPLAY="$(cat "$KUVO_RUN_DIR/display")" "$KUVO_PYTHON" "$xd" shot Kuvo \
  "$scratch/after-crash-report.png" --until-colors B07A2E,B84A35 ||
  fail "a modal covers the window though the choice is on"

# The Help menu: its title found along the menu-bar strip, whose titles stand
# side by side from its left edge (a click past the last opens no menu and
# fails the check), "Send Feedback…" its first item.
for ((at = 14; at < 600; at += 8)); do
  stripClick "$at"
  [[ $menuName == "Help menu" ]] && break
done
[[ $menuName == "Help menu" ]] || fail "the menu-bar strip has no Help menu"
eval "$(x xdotool getwindowgeometry --shell "$menuId")"
x xdotool mousemove $((X + 40)) $((Y + 4 + 11)) click 1
waitFor "the feedback modal" modalShown
# The text field fills the upper half of the card, under its question.
read -r x0 y0 x1 y1 _ <<<"$(cardAndButton)"
x xdotool mousemove --window "$(x xdotool search --onlyvisible --name '^Kuvo$' | head -1)" \
  $(((x0 + x1) / 2)) $((y0 + (y1 - y0) * 3 / 10)) click 1
message="The report check was here: feedback from the Help menu."
x xdotool type --delay 20 "$message"
waitFor "the feedback modal's Send button" sendEnabled
clickSend
waitFor "the feedback report" delivered feedback
checkRecord "
assert len(reports) == 2, reports
r = reports[1]
assert r['kind'] == 'feedback', r
assert r['message'] == '''$message''', r['message']
assert 'files' not in r, r
"
stop
echo "PASS"
