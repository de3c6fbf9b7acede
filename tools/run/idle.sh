#!/usr/bin/env bash
# What the running application costs while nobody touches it: starts Kuvo as
# tools/run.sh does (under Xvfb, against the stand-in engine with its demo
# world), waits until it follows the engine's events and has settled, then
# counts the frames its windows drew and the processor time it used over a
# window of time. Frames are counted from the toolkit's per-frame lines
# (ORVO_FRAME_STATS=all, on its standard error), processor time from /proc
# (user and system time of every thread, in ticks of 10 ms), and what the
# frames put on the X window from the stand-in's lines for each image put
# (KUVO_STANDIN_LOG_PUTS=1).
# Usage: tools/run/idle.sh BUILD_DIR [SECONDS] [SETTLE]
#   SECONDS  the window measured (default 10)
#   SETTLE   the wait after the event stream opened, for the first lists and
#            pictures to land and for the focused field's caret, which blinks
#            for 30 s after the last input, to stop (default 40)
# Prints one line: "frames N over S s (F a second; R only painted again),
# cpu P % of a core, puts U of B bytes (B/N a frame)", R being the frames of
# animations, which build nothing; then the threads that ran, each with its
# processor time and its wake-ups. P is read from the scheduler's per-thread
# nanoseconds (a tick of 10 ms is 0.1 % of 10 s, too coarse for the figure);
# the ticks are printed beside it.
# KUVO_IDLE_LOG=FILE keeps the application's output there.
# KUVO_IDLE_OPEN=TEXT first opens the task that a search for TEXT finds
# (Command-K, TEXT typed, Return), so that what that task's page shows (a
# running task's spinners) is measured; the settle counts from its opening.
# The run folder is a fresh temporary one, removed at the end.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
seconds=${2:-10}
settle=${3:-40}
root=$(cd "$(dirname "$0")/../.." && pwd)

run=$(mktemp -d)
out="$run/stdout.log"
runner=""
cleanup() {
  # TERM: a background job of a script ignores interrupts.
  if [[ -n "$runner" ]] && kill -0 "$runner" 2>/dev/null; then
    kill -TERM "$runner" 2>/dev/null || true
    wait "$runner" 2>/dev/null || true
  fi
  if [[ -n "${KUVO_IDLE_LOG:-}" ]]; then cp "$out" "$KUVO_IDLE_LOG" 2>/dev/null || true; fi
  rm -rf "$run"
}
trap cleanup EXIT

# Under Xvfb, without the screenshot the headless run would take.
env -u DISPLAY KUVO_RUN_DIR="$run" KUVO_RUN_SCREENSHOT=0 ORVO_FRAME_STATS=all \
  KUVO_STANDIN_LOG_PUTS=1 \
  "$root/tools/run.sh" "$build" >"$out" 2>&1 &
runner=$!

deadline=$((SECONDS + 120 * ${KUVO_TEST_TIME_SCALE:-1}))
until [[ -s "$run/kuvo.pid" ]] && grep -q "standin_zib: GET /api/events" "$run/engine.log" 2>/dev/null; do
  if ((SECONDS > deadline)) || ! kill -0 "$runner" 2>/dev/null; then
    echo "idle.sh: the application did not come online; its output:" >&2
    tail -n 20 "$out" >&2 || true
    exit 1
  fi
  sleep 0.2
done
app=$(cat "$run/kuvo.pid")

if [[ -n "${KUVO_IDLE_OPEN:-}" ]]; then
  export DISPLAY
  DISPLAY=$(cat "$run/display")
  window=$(xdotool search --sync --onlyvisible --name '^Kuvo$' | head -1)
  reads=$(grep -c "GET /api/tasks/[0-9]*$" "$run/engine.log" || true)
  xdotool windowfocus --sync "$window" key ctrl+k
  sleep 1
  xdotool type --delay 40 "$KUVO_IDLE_OPEN"
  # Return opens the first result once the results have come; it is pressed
  # again until the state model reads a task.
  until (($(grep -c "GET /api/tasks/[0-9]*$" "$run/engine.log" || true) > reads)); do
    if ((SECONDS > deadline)); then
      echo "idle.sh: no task opened for \"$KUVO_IDLE_OPEN\"" >&2
      exit 1
    fi
    xdotool key Return
    sleep 0.5
  done
  # Off the window, so that no hover holds anything up.
  xdotool mousemove 0 0
fi
sleep "$settle"

# Processor time of the whole process, in clock ticks: fields 14 and 15 of
# its stat line, counted after the command name (which may hold spaces).
ticks() { awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$app/stat"; }
frames() { grep -Ec "orvo: frame [0-9]+ took" "$out" || true; }
# Frames that only painted again (an animation's), without a build.
repaints() { grep -Ec "orvo: frame [0-9]+ took .*\(painted again\)" "$out" || true; }
# Images put on the X window, and their bytes.
puts() { grep -Ec "^standin_appkit: put " "$out" || true; }
putBytes() { sed -n 's/^standin_appkit: put .* (\([0-9]*\) bytes)$/\1/p' "$out" | awk '{ n += $1 } END { print n + 0 }'; }

# Each thread's name, nanoseconds on a processor and wake-ups (voluntary
# context switches), one line each; a thread that ends inside the window
# takes its time with it, which the ticks above still count.
threads() {
  local t
  for t in /proc/"$app"/task/*; do
    printf '%s\t%s\t%s\t%s\n' "${t##*/}" "$(cat "$t/comm" 2>/dev/null)" \
      "$(cut -d' ' -f1 "$t/schedstat" 2>/dev/null)" \
      "$(awk '/^voluntary_ctxt_switches/ { print $2 }' "$t/status" 2>/dev/null)"
  done
}

threads >"$run/threads.0"
f0=$(frames)
r0=$(repaints)
p0=$(puts)
b0=$(putBytes)
t0=$(ticks)
sleep "$seconds"
t1=$(ticks)
threads >"$run/threads.1"
f1=$(frames)
r1=$(repaints)
p1=$(puts)
b1=$(putBytes)
hz=$(getconf CLK_TCK)
python3 - "$((f1 - f0))" "$((r1 - r0))" "$((t1 - t0))" "$hz" "$((p1 - p0))" "$((b1 - b0))" \
  "$seconds" "$run/threads.0" "$run/threads.1" <<'EOF'
import sys
frames, repaints, ticks, hz, puts, sent = (int(a) for a in sys.argv[1:7])
seconds = float(sys.argv[7])

def read(path):
    out = {}
    for line in open(path):
        tid, name, ns, wakes = (line.rstrip("\n").split("\t") + ["", "", "", ""])[:4]
        if ns:
            out[tid] = (name, int(ns), int(wakes or 0))
    return out

before, after = read(sys.argv[8]), read(sys.argv[9])
ran = []
for tid, (name, ns, wakes) in after.items():
    ns0, wakes0 = before.get(tid, (name, 0, 0))[1:]
    if ns > ns0 or wakes > wakes0:
        ran.append((ns - ns0, wakes - wakes0, name, tid))
ran.sort(reverse=True)
cpu = 100.0 * sum(r[0] for r in ran) / 1e9 / seconds
each = sent / frames if frames else 0
print(f"frames {frames} over {seconds:g} s ({frames / seconds:.2f} a second; {repaints} only "
      f"painted again), cpu {cpu:.3f} % of a core ({ticks} ticks of {1000 // hz} ms), "
      f"puts {puts} of {sent} bytes ({each:.0f} a frame)")
for ns, wakes, name, tid in ran:
    print(f"  {name} ({tid}): {ns / 1e6:.2f} ms, {wakes} wake-ups")
EOF
