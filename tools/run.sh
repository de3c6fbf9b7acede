#!/usr/bin/env bash
# The main job: Kuvo itself against the stand-in engine and the stand-in
# account service, signed in (see README).
# Usage: tools/run.sh BUILD_DIR [ARGS...]
#
# The stand-in engine starts with its demo world, writes each call it gets to
# RUN_DIR/engine.log and serves its command line,
# confirming every pairing, so the application pairs by itself: it finds the
# command line through ZIB_MAC_REPO and ZIB_MAC_NODE. The engine belongs to
# the stand-in account service's world, so the application's engine join
# redeems that service's enrolment codes, and the engine keeps its privacy
# records where the application reads them. HOME (and the XDG
# folders) point into a run folder under the build tree (KUVO_RUN_DIR
# overrides it), so the demo's credentials, preferences, drafts and window
# bounds never touch the user's and stay for the next run. With DISPLAY set
# the window shows on that display; otherwise the application runs under
# Xvfb and, once its log says it is online in this run and it has asked the
# engine for its event stream, a screenshot of the settled main window goes
# to RUN_DIR/screenshot.png, whatever theme the demo's home keeps. Nobody can
# click the licence agreement under Xvfb: with KUVO_DEMO_AGREE=1, which the
# headless path sets unless told otherwise, the script accepts the current
# agreement for the demo's own home (never the user's); at a display the
# agreement shows as to any new user. KUVO_RUN_SCREENSHOT=0 (the Xvfb checks
# of other things) takes no screenshot. It runs until it quits (Cmd+Q,
# SIGINT or SIGTERM); its exit status is the script's. RUN_DIR/kuvo.pid holds
# its process id and, under Xvfb, RUN_DIR/display the display it runs on.
# The stand-in Orca's command line is on the search path, over the demo's
# terminals in RUN_DIR/orca/world.json, which the demo's sessions follow.
# Crash reports and feedback go to the stand-in report endpoint, which
# answers each with 200 and records it in RUN_DIR/reports.jsonl.
# Once the application follows the engine's events, an agent answers in the
# main chat and as task 1's report, a chunk at a time (the demo's streamed
# answer, standin/zib/demo_answer.md); KUVO_RUN_STREAM=0 leaves it out.
# KUVO_RUN_SCALE=N gives the engine a generated history of N tasks (with ten
# chat events a task) in place of the demo's tasks, chat and sessions.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
# Bounds of the waits below, raised on a slow machine by KUVO_TEST_TIME_SCALE.
source "$root/base/testing/patience.sh"
source "$root/tools/run/python.sh"
run=${KUVO_RUN_DIR:-$build/run}
mkdir -p "$run/home" "$run/zib"
run=$(cd "$run" && pwd)
rm -f "$run/screenshot.png" "$run/display" "$run/kuvo.pid"
# The stand-ins' logs are where their addresses are read from: a log left by
# the last run in this folder (the checks start the application twice in one)
# would answer the waits below with that run's dead address before the new
# process gets round to emptying it.
rm -f "$run/cloud.log" "$run/engine.log" "$run/reports.log"
# Each run starts a new stand-in engine, which knows no device yet: the
# application pairs again rather than knocking at the last run's engine.
rm -f "$run/home/.config/kuvo/credentials.json"

# The stand-in Orca: its command line on the search path and the demo's
# terminals, which the demo's agent sessions follow; each run starts from
# them afresh.
mkdir -p "$run/orca/bin"
cp "$root/standin/zib/demo_orca.json" "$run/orca/world.json"
ln -sf "$root/standin/tools/orca" "$run/orca/bin/orca"
export KUVO_ORCA_WORLD="$run/orca/world.json" PATH="$run/orca/bin:$PATH"

pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  # A bare wait leaves out Xvfb, which runs in a process substitution. One
  # still shutting down has given up its sockets but not yet its lock file,
  # and a display started meanwhile (the next run's) can take its number and
  # refuse clients; so the script ends only once it is gone.
  if [[ -n "${xvfb:-}" ]]; then
    local until=$((SECONDS + $(patience 10)))
    while kill -0 "$xvfb" 2>/dev/null && ((SECONDS < until)); do sleep 0.05; done
  fi
}
trap cleanup EXIT

# The stand-in account service, with the run's home signed in afresh: each
# run starts a new service, which knows no earlier session.
"$build/standin/cloud/standin_cloud" --session "$run/home/.config/kuvo/cloud.json" \
  2>"$run/cloud.log" &
pids+=($!)
until grep -qs "nodes " "$run/cloud.log"; do
  kill -0 "${pids[0]}" 2>/dev/null || { cat "$run/cloud.log" >&2; exit 1; }
  sleep 0.1
done
export KUVO_CLOUD_NODES=$(sed -n 's/^standin_cloud: nodes //p' "$run/cloud.log")
# The first node's address: the engine joins that service's account world.
service=${KUVO_CLOUD_NODES#*=}
service=${service%%,*}

# The engine, locked until the application joins it to the demo account. Its
# home is where the application looks for it (~/.zib); its privacy records
# name the node run time below.
export ZIB_MAC_REPO="$run/zib" ZIB_MAC_NODE="$root/standin/tools/node"
world=(--world "$root/standin/zib/demo_world.json")
[[ -n "${KUVO_RUN_SCALE:-}" ]] && world+=(--scale "$KUVO_RUN_SCALE")
[[ "${KUVO_RUN_STREAM:-1}" != 0 ]] &&
  world+=(--stream "$root/standin/zib/demo_answer.md" --stream-task 1 --stream-rate 12)
"$build/standin/zib/standin_zib" "${world[@]}" \
  --cli-repo "$run/zib" --confirm-pairings --home "$run/home/.zib" \
  --account-service "$service" --log-calls 2>"$run/engine.log" &
pids+=($!)
until grep -qs "listening on" "$run/engine.log"; do
  kill -0 "${pids[1]}" 2>/dev/null || { cat "$run/engine.log" >&2; exit 1; }
  sleep 0.1
done

# The stand-in report endpoint takes the demo's crash reports and feedback
# and writes each one to RUN_DIR/reports.jsonl, anew each run; the application
# sends there instead of the build's endpoint.
"$build/standin/reports/standin_reports" --record "$run/reports.jsonl" 2>"$run/reports.log" &
pids+=($!)
until grep -qs "listening on" "$run/reports.log"; do
  kill -0 "${pids[2]}" 2>/dev/null || { cat "$run/reports.log" >&2; exit 1; }
  sleep 0.1
done
export KUVO_REPORT_ENDPOINT=$(sed -n 's/^standin_reports: listening on //p' "$run/reports.log")

export HOME="$run/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share"
export XDG_CACHE_HOME="$HOME/.cache" XDG_STATE_HOME="$HOME/.local/state"

shooting=""
if [[ -z "${DISPLAY:-}" ]]; then
  exec {numbers}< <(exec Xvfb -displayfd 1 -screen 0 1440x900x24 -nolisten tcp 2>"$run/xvfb.log")
  xvfb=$!
  pids+=("$xvfb")
  read -r -u "$numbers" number || { cat "$run/xvfb.log" >&2; exit 1; }
  export DISPLAY=":$number"
  # The application opens its display once, at start: it has to answer.
  until=$((SECONDS + $(patience 30)))
  until python3 "$root/tools/run/xdisplay.py" answers; do
    if ! kill -0 "$xvfb" 2>/dev/null || ((SECONDS >= until)); then
      echo "run.sh: Xvfb's display $DISPLAY does not answer" >&2
      cat "$run/xvfb.log" >&2
      exit 1
    fi
    sleep 0.1
  done
  echo "$DISPLAY" >"$run/display"
  shooting=yes
  : "${KUVO_DEMO_AGREE=1}"
fi

# The agreement accepted for the demo's home, as the gate records it.
if [[ "${KUVO_DEMO_AGREE:-}" == 1 ]]; then
  version=$(sed -n 's/.*kAgreementVersion = "\([^"]*\)".*/\1/p' \
    "$root/apps/mac/onboarding/agreement.h")
  agreement="$HOME/.config/kuvo/agreement.json"
  if ! grep -qs "\"version\":\"$version\"" "$agreement"; then
    mkdir -p "$(dirname "$agreement")"
    printf '{"version":"%s","at":%s}\n' "$version" "$(date +%s)" >"$agreement"
  fi
fi

# On the user's own display, links the application opens go to the desktop's
# opener as well (tests never name one, so they never start a browser).
if [[ -z "$shooting" ]] && opener=$(command -v xdg-open); then
  export KUVO_DESKTOP_OPENER="$opener"
fi

# The application's log keeps debug records in these runs: the start-up
# phases (msg=startup phase=... ms=..., read by bench/startup) among them.
export KUVO_LOG_LEVEL=${KUVO_LOG_LEVEL:-debug}

# What the application logs from here on: the log stays in the demo's home
# from run to run.
applog="$HOME/Library/Application Support/Kuvo/kuvo.log"
logged=$(stat -c %s "$applog" 2>/dev/null || echo 0)
# "Online" in every language the application speaks: its log record names
# the connection state in the language of the moment.
onlineStates=$(python3 -c 'import json, sys
print("|".join(json.load(open(f, encoding="utf-8"))["connectionOnline"] for f in sys.argv[1:]))' \
  "$root"/apps/mac/locales/*.json)
online() {
  tail -c +"$((logged + 1))" "$applog" 2>/dev/null |
    grep -Eq "msg=connection state=($onlineStates)( |\$)" &&
    grep -q "standin_zib: GET /api/events" "$run/engine.log"
}

# A background job of a script (or of a script started in the background)
# starts with interrupts ignored, and the application leaves an ignored
# signal ignored: it starts with the default disposition instead.
env --default-signal=INT "$build/apps/mac/kuvo" "${@:2}" &
app=$!
echo "$app" >"$run/kuvo.pid"
if [[ -n "$shooting" && ${KUVO_RUN_SCREENSHOT:-1} != 0 ]]; then
  # Online and following the engine's events, the initial lists read: the
  # main window, in whatever theme, once its picture settles.
  (
    until online; do sleep 0.2; done
    exec "$KUVO_PYTHON" "$root/tools/run/xdisplay.py" shot Kuvo "$run/screenshot.png" --settled
  ) &
  pids+=($!)
fi
# SIGINT and SIGTERM reach the application, which quits in order.
trap 'kill -INT "$app" 2>/dev/null || true' INT
trap 'kill -TERM "$app" 2>/dev/null || true' TERM
status=0
while true; do
  wait "$app" && status=0 || status=$?
  # A wait cut short by a trapped signal returns above 128 while the
  # application still runs.
  kill -0 "$app" 2>/dev/null || break
done
exit "$status"
