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
# animations, which build nothing.
# KUVO_IDLE_LOG=FILE keeps the application's output there.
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

f0=$(frames)
r0=$(repaints)
p0=$(puts)
b0=$(putBytes)
t0=$(ticks)
sleep "$seconds"
t1=$(ticks)
f1=$(frames)
r1=$(repaints)
p1=$(puts)
b1=$(putBytes)
hz=$(getconf CLK_TCK)
python3 - "$((f1 - f0))" "$((r1 - r0))" "$((t1 - t0))" "$hz" "$((p1 - p0))" "$((b1 - b0))" \
  "$seconds" <<'EOF'
import sys
frames, repaints, ticks, hz, puts, sent = (int(a) for a in sys.argv[1:7])
seconds = float(sys.argv[7])
cpu = 100.0 * ticks / hz / seconds
each = sent / frames if frames else 0
print(f"frames {frames} over {seconds:g} s ({frames / seconds:.2f} a second; {repaints} only "
      f"painted again), cpu {cpu:.2f} % of a core, puts {puts} of {sent} bytes "
      f"({each:.0f} a frame)")
EOF
