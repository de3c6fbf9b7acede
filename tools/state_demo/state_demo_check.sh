#!/usr/bin/env bash
# Runs kuvo_state_demo as the main job does and checks its exit status and the
# lines that show each step; then breaks one step at a time and checks that
# the program ends with status 1 and names that step.
# Usage: state_demo_check.sh PATH_TO_kuvo_state_demo
set -uo pipefail
demo=$1
# The state's texts below are the English ones.
unset ORVO_LOCALE
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

# expect NAME STATUS PATTERN... -- COMMAND...: the command exits with STATUS
# and its output (both streams) holds every PATTERN (extended regex) in order.
expect() {
  local name=$1 status=$2
  shift 2
  local patterns=()
  while [[ $1 != -- ]]; do patterns+=("$1"); shift; done
  shift
  local out got
  out=$("$@" 2>&1)
  got=$?
  if [[ $got != "$status" ]]; then
    echo "FAIL $name: exit status $got, want $status"; echo "$out"; failures=$((failures + 1)); return
  fi
  local rest=$out
  for p in "${patterns[@]}"; do
    local line
    line=$(grep -n -E -m1 -- "$p" <<<"$rest" | cut -d: -f1)
    if [[ -z $line ]]; then
      echo "FAIL $name: no line matching /$p/ (in order)"; echo "$out"; failures=$((failures + 1)); return
    fi
    rest=$(tail -n +"$((line + 1))" <<<"$rest")
  done
  echo "ok   $name"
}

# The whole road: unpaired, paired on its own, waiting, confirmed, online
# with the lists, and the engine's change in the next snapshot.
expect "every step works" 0 \
  '^1\. The stand-in engine listens on http://127\.0\.0\.1:[0-9]+' \
  'connection: Not paired' \
  'connection: Waiting for Terminal' \
  '^3\. It paired on its own as "This Mac" with http://127\.0\.0\.1:[0-9]+; the command line waits for fingerprint [^ ]+\.$' \
  '^4\. The engine confirms the fingerprint' \
  'connection: Online' \
  '^5\. Online\. The credentials were saved \(mode 0600\)' \
  '^   tasks \(13\):' \
  '#1 Fix the flaky upload test \[running, working\]$' \
  '#2 Write the release notes \[idle, done\] report: "The notes are in docs/RELEASE.md."' \
  '^   pending cards \(3\):' \
  'approval 5f1c0e7a9b2d4c6e8f0a1b3c5d7e9f21: Bash "npm test -- upload" for task #1' \
  '^6\. On the engine.s side the agent of task #1 reports' \
  '^7\. The report arrived' \
  '#1 Fix the flaky upload test \[running, working\] report: "Found it: ' \
  '^8\. The user writes "Please rerun the upload tests after the fix\." in the chat; it leaves as [0-9a-f-]{36}\.$' \
  '^9\. The engine.s echo took the outgoing row.s place; the chat holds [0-9]+ events, the last "Please rerun' \
  '^Every step worked\.$' \
  -- "$demo"

# A world that cannot be read stops the first step.
expect "a missing world" 1 \
  'step "read the demo world" failed: .*no-such-world\.json' \
  -- "$demo" --world "$scratch/no-such-world.json"

# A command line that fails stops the automatic pairing with the state's own
# words for it, not a hang.
mkdir -p "$scratch/tools"
printf '#!/bin/sh\necho "zib: the engine is not installed" >&2\nexit 1\n' >"$scratch/tools/node"
chmod +x "$scratch/tools/node"
expect "a failing command line" 1 \
  'connection: Not paired' \
  'step "pair automatically" failed: the pairing failed: .*the engine is not installed' \
  -- env KUVO_STANDIN_TOOLS="$scratch/tools" "$demo"

exit $((failures > 0))
