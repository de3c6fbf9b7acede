#!/usr/bin/env bash
# The main job: runs the most complete end-to-end path of the program that
# exists so far (see README). Usage: tools/run.sh BUILD_DIR
set -euo pipefail
build=${1:-build}
exec "$build/apps/mac/kuvo" "${@:2}"
