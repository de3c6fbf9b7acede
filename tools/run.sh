#!/usr/bin/env bash
# The main job: runs the most complete end-to-end path of the program that
# exists so far (see README). Usage: tools/run.sh BUILD_DIR [ARGS...]
# Today that is pairing: the stand-in engine issues a pairing string, a new
# device pairs with it through the signed client, stores its credentials and
# is recognised by the engine in a new client.
set -euo pipefail
build=${1:-build}
exec "$build/tools/pair_demo/kuvo_pair_demo" "${@:2}"
