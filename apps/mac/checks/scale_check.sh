#!/usr/bin/env bash
# Runs Kuvo the way `make run` runs it, under Xvfb with an accepted
# agreement, against the stand-in engine's generated history of 10,000 tasks
# and 100,000 chat events (KUVO_RUN_SCALE), while agents stream an answer
# into the main chat and a report into the newest task (the engine's
# loopback control request), and uses it as a user with months of history
# would: scrolls the navigation column, opens the main chat (the settings
# window's "Full history" link) and scrolls it back through its history,
# where it stays while the answer grows, then searches for one task's tracker
# key and opens that task. At each step the screen must show the change
# (the column's or the page's pixels differ from before) and the program must
# still run; the opened task is the one the state model
# reads ("GET /api/tasks/ID" in the stand-in engine's log), and both streams
# reached the engine's event stream. Every wait is for a condition, given up
# after a scaled minute; nothing is timed.
# Usage: scale_check.sh BUILD_DIR
set -uo pipefail
source "$(dirname "$0")/check_lib.sh"
begin scale-check "$1"
agreedBefore
export KUVO_RUN_SCALE=10000

# The task to find: one whose tracker key no other task carries, from the
# same generated world (its titles depend on the seed, not on the day).
read -r taskID issue < <("$build/standin/zib/standin_zib" --scale "$KUVO_RUN_SCALE" --dump-world |
  python3 -c '
import collections, json, re, sys
text = sys.stdin.read()
numbers = collections.Counter(re.findall(r"\b[A-Z]+-\d+\b", text))
for t in reversed(json.loads(text)["tasks"]):
    found = re.findall(r"\b[A-Z]+-\d+\b", t["title"])
    # Open (the search shows open tasks first), and named only by its title
    # and the first entry of its timeline, which repeats the title.
    if found and numbers[found[0]] == 2 and t["status"] != "closed":
        print(t["id"], found[0])
        break
')
[[ -n "${issue:-}" ]] || fail "no open task with a tracker key of its own in the generated world"

# region NAME: a digest of the pixels of a part of the main window: "nav"
# (the navigation column below the alert bars), "page" (what lies right of
# it) or "list" (the page's upper 300 rows, where the main chat's list shows
# older messages, away from its foot); nothing while the window cannot be
# read.
region() {
  x python3 -B - "$xd" "$1" <<'PY'
import hashlib, importlib.util, sys
spec = importlib.util.spec_from_file_location('xdisplay', sys.argv[1])
xd = importlib.util.module_from_spec(spec)
spec.loader.exec_module(xd)
window = xd.find_window('Kuvo')
if window is None:
    sys.exit(0)
try:
    width, height, rows = xd.dump(window)
except Exception:
    sys.exit(0)
# Below the alert bars, whose colour reaches across the window.
top = 0
while top < height and rows[top][width - 20] in (0xB07A2E, 0xB84A35, rows[0][width - 20]):
    top += 1
if sys.argv[2] == 'nav':
    part = [row[:300] for row in rows[top + 10:height - 50]]
elif sys.argv[2] == 'list':
    part = [row[340:] for row in rows[top + 10:top + 310]]
else:
    part = [row[340:] for row in rows[top + 10:]]
print(hashlib.sha1(repr(part).encode()).hexdigest())
PY
}
alive() { kill -0 "$(cat "$KUVO_RUN_DIR/kuvo.pid")" 2>/dev/null || fail "the application ended"; }
# changed NAME DIGEST: the region no longer shows what DIGEST was taken of.
changed() {
  alive
  local now
  now=$(region "$1")
  [[ -n "$now" && "$now" != "$2" ]]
}
win() { x xdotool search --onlyvisible --name '^Kuvo$' | head -1; }
# still NAME: the region shows the same twice in a row, a second apart.
still() {
  alive
  local first second
  first=$(region "$1")
  sleep 1
  second=$(region "$1")
  [[ -n "$first" && "$first" == "$second" ]]
}
# settingsLink: "X0 Y0 X1 Y1" of what the settings window's sidebar draws in
# its lowest 80 rows (its "Full history" link); nothing before it shows.
settingsLink() {
  x python3 -B - "$xd" <<'PY'
import importlib.util, sys
spec = importlib.util.spec_from_file_location('xdisplay', sys.argv[1])
xd = importlib.util.module_from_spec(spec)
spec.loader.exec_module(xd)
window = xd.find_window('Settings')
if window is None:
    sys.exit(0)
try:
    width, height, rows = xd.dump(window)
except Exception:
    sys.exit(0)
ground = rows[height - 4][4]
xs, ys = [], []
for y in range(height - 80, height):
    for x in range(0, 184):
        if rows[y][x] != ground:
            xs.append(x)
            ys.append(y)
if xs:
    print(min(xs), min(ys), max(xs), max(ys))
PY
}
linkShown() { [[ -n "$(settingsLink)" ]]; }
engine() { sed -n 's/^standin_zib: listening on //p' "$KUVO_RUN_DIR/engine.log" | head -1; }
engineSaw() { grep -qs "$1" "$KUVO_RUN_DIR/engine.log"; }
control() { curl -sf --max-time "$(patience 10)" "$@"; }
# modalField: the height in the window of the search modal's query field,
# once the modal shows (it dims what lies behind, the alert bar too); the
# field is the first thing on the modal's card, below its top edge.
modalField() {
  x python3 -B - "$xd" <<'PY'
import importlib.util, sys
spec = importlib.util.spec_from_file_location('xdisplay', sys.argv[1])
xd = importlib.util.module_from_spec(spec)
spec.loader.exec_module(xd)
window = xd.find_window('Kuvo')
if window is None:
    sys.exit(0)
try:
    width, height, rows = xd.dump(window)
except Exception:
    sys.exit(0)
if rows[50][width - 20] in (0xB07A2E, 0xB84A35):
    sys.exit(0)
for y in range(30, height // 2):
    if rows[y][width // 2] == 0xFFFDF9:
        print(y + 36)
        break
PY
}
modalShown() { [[ -n "$(modalField)" ]]; }
searches() { grep -c "GET /api/search$" "$KUVO_RUN_DIR/engine.log"; }
# search TEXT: the search modal, TEXT typed into its field once it shows (a
# click puts the text caret there) until the engine is asked.
search() {
  local asked
  asked=$(searches)
  x xdotool windowfocus --sync "$(win)"
  x xdotool key ctrl+k
  waitFor "the search modal" modalShown
  x xdotool mousemove --window "$(win)" 560 "$(modalField)" click 1
  x xdotool type --delay 40 "$1"
  searched() { (($(searches) > asked)); }
  waitFor "the engine searching for $1" searched
}

# The stand-in engine generates its 10,000 tasks before run.sh starts Xvfb:
# a few seconds of work alone, which a machine with every core busy can
# stretch past a minute.
start 1 300
timeout "$(patience 60)" env DISPLAY="$(cat "$KUVO_RUN_DIR/display")" "$KUVO_PYTHON" "$xd" shot Kuvo \
  "$scratch/online.png" --until-colors B07A2E,B84A35 || fail "the large world never came online"

# As tall as the screen: the main chat's list has room above its footer.
read -r _ screenHeight <<<"$(x xdotool getdisplaygeometry)"
x xdotool windowmove "$(win)" 160 0
x xdotool windowsize "$(win)" 1120 "$screenHeight"
tall() { [[ "$(geometry | cut -d' ' -f4)" == "$screenHeight" ]]; }
waitFor "the taller window" tall

# The answers, slow enough to stream through every step below.
answer="$scratch/answer.md"
{
  echo "## Quokka findings"
  for n in $(seq 1 120); do echo "- Step $n of the quokka migration: the rows move in batches of $n thousand."; done
} >"$answer"
report=$(python3 -c 'import json,sys; print(json.dumps({"file": sys.argv[1], "chat": False,
  "task": int(sys.argv[2]), "chunkBytes": 24, "perSecond": 3}))' "$answer" "$KUVO_RUN_SCALE")
reply=$(python3 -c 'import json,sys; print(json.dumps({"file": sys.argv[1], "chunkBytes": 24,
  "perSecond": 3}))' "$answer")
control -X POST "$(engine)/standin/control/stream" -d "$reply" >/dev/null || fail "the chat answer did not start"
control -X POST "$(engine)/standin/control/stream" -d "$report" >/dev/null || fail "the report did not start"
streamed() {
  control "$(engine)/standin/control/streams" |
    python3 -c 'import json,sys; s=json.load(sys.stdin)["streams"]; sys.exit(0 if len(s)==2 and all(x["sent"]>0 for x in s) else 1)'
}
waitFor "both answers under way" streamed

# The navigation column's task groups, below its fixed "Needs you" box,
# scrolled down twice: they show other rows each time.
for step in 1 2; do
  before=$(region nav)
  x xdotool mousemove --window "$(win)" 160 $((screenHeight - 160)) click --repeat 10 --delay 50 5
  waitFor "the navigation column scrolled ($step)" changed nav "$before"
done
x python3 "$xd" shot Kuvo "$scratch/nav.png"

# The main chat, from the settings window's "Full history" link.
before=$(region page)
x xdotool windowfocus --sync "$(win)"
x xdotool key ctrl+comma
waitFor "the settings sidebar's foot" linkShown
read -r lx0 ly0 lx1 ly1 <<<"$(settingsLink)"
x xdotool mousemove --window "$(x xdotool search --onlyvisible --name '^Settings$' | head -1)" \
  $(((lx0 + lx1) / 2)) $(((ly0 + ly1) / 2)) click 1
waitFor "the main chat" changed page "$before"
x python3 "$xd" shot Kuvo "$scratch/chat.png"
# Scrolled back through its history, the list shows older messages and stays
# there while the answer grows below.
for step in 1 2; do
  before=$(region list)
  x xdotool mousemove --window "$(win)" 700 230 click --repeat 10 --delay 50 4
  waitFor "the chat scrolled ($step)" changed list "$before"
done
waitFor "the scrolled chat to stay put while the answer grows" still list
x python3 "$xd" shot Kuvo "$scratch/history.png"

# A task by its tracker key: the state model opens it.
before=$(region page)
search "$issue"
# Return opens the first result once the results have come; until the task
# opens, it is pressed again.
opened() {
  engineSaw "GET /api/tasks/$taskID\$" && return 0
  x xdotool key Return
  return 1
}
waitFor "the state model to open task $taskID" opened
waitFor "the task's page" changed page "$before"
x python3 "$xd" shot Kuvo "$scratch/task.png"
alive
stop
echo "PASS"
