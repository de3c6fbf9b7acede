#!/usr/bin/env bash
# Runs .ci/run as a small CI machine would: on a fresh clone of the committed
# HEAD, held to the given cores, with the compiler cache off. Prints each
# stage's time (from .ci/run) and then where the clean build's time went.
#
#   tools/buildtime/ci_held.sh [cores] [folder]
#
# cores is a taskset list (default 0,1: two cores); folder is where the clone
# goes (default a new temporary folder, kept for inspection afterwards). With
# UNDO_SPEEDUPS=1 the clone first loses what made CI faster
# (undo_speedups.sh), to time one tree with and without it.
set -euo pipefail
cores=${1:-0,1}
repo=$(cd "$(dirname "$0")/../.." && pwd)
dest=${2:-$(mktemp -d -t kuvo-ci-XXXXXX)}
git clone --quiet "$repo" "$dest"
git -C "$dest" checkout --quiet "$(git -C "$repo" rev-parse HEAD)"
if [[ ${UNDO_SPEEDUPS:-0} == 1 ]]; then "$repo/tools/buildtime/undo_speedups.sh" "$dest"; fi
echo "ci_held: $(git -C "$dest" log --oneline -1) in $dest, cores $cores$([[ ${UNDO_SPEEDUPS:-0} == 1 ]] && echo ", without the speed-ups")"
status=0
CCACHE_DISABLE=1 taskset -c "$cores" bash "$dest/.ci/run" || status=$?
python3 "$repo/tools/buildtime/buildtime.py" "$dest/build/.ninja_log"
exit $status
