#!/usr/bin/env bash
# The main job: runs the most complete end-to-end path of the program that
# exists so far (see README). Usage: tools/run.sh BUILD_DIR [ARGS...]
# Today that is the state model, headless, against the stand-in engine: it
# pairs on its own through the engine's command line, goes online once the
# engine confirms its fingerprint, loads its lists and follows the engine's
# event stream; each step is printed.
set -euo pipefail
build=${1:-build}
exec "$build/tools/state_demo/kuvo_state_demo" "${@:2}"
