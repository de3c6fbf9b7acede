#!/usr/bin/env bash
# Runs the tests while every core is kept busy, as on a shared machine or a
# CI runner beside other jobs: a test whose verdict hangs on how busy the
# machine is fails here. Prints each failed test, and exits non-zero on any.
#
#   tools/test_under_load.sh [-b BUILD_DIR] [CTEST_ARGS...]
#
# Without -b it runs `make test` (the build first, without the load; CTEST_ARGS
# go to ctest through TEST_ARGS); with -b, ctest in that build folder, as
# built. CTEST_ARGS pick tests as ctest does, e.g. -R '^appstate\.'.
# The load is one busy shell loop per core (LOAD_PER_CORE of them per core,
# default 2, since other builds on a shared machine often ask for more than
# it has), at the tests' own priority; the tests keep their usual -j.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=""
if [[ ${1:-} == -b ]]; then
  build=$(cd "$2" && pwd)
  shift 2
fi
cores=$(nproc)
loops=$((cores * ${LOAD_PER_CORE:-2}))

log=$(mktemp)
busy=()
stop_load() {
  local pid
  for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${busy[@]}"; do wait "$pid" 2>/dev/null || true; done
  busy=()
}
trap 'stop_load; rm -f "$log"' EXIT
start_load() {
  local i
  for ((i = 0; i < loops; i++)); do
    bash -c 'while :; do :; done' &
    busy+=($!)
  done
  echo "test_under_load: $loops busy loops on $cores cores"
}

if [[ -z $build ]]; then
  make build
  start_load
  status=0
  make test TEST_ARGS="${*@Q}" 2>&1 | tee "$log" || status=$?
else
  start_load
  status=0
  (cd "$build" && ctest -j "$cores" --output-on-failure --timeout "$("$root/base/testing/patience.sh" 600)" "$@") \
    2>&1 | tee "$log" || status=$?
fi
stop_load

# ctest ends with the list of what failed; print it again on its own.
failed=$(sed -n '/^The following tests FAILED:/,$p' "$log" | grep -E '^[[:space:]]+[0-9]+ - ' || true)
if [[ -n $failed ]]; then
  echo "test_under_load: failed under load:"
  echo "$failed"
  exit 1
fi
if ((status != 0)); then
  echo "test_under_load: the run failed (status $status) without a failed test; see above"
  exit "$status"
fi
echo "test_under_load: no failure under load"
