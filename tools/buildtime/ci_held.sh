#!/usr/bin/env bash
# Runs .ci/run as a small CI machine would: on a fresh clone of the committed
# HEAD, held to the given cores, with the compiler cache off. Prints each
# stage's time (from .ci/run) and then where the clean build's time went.
#
#   tools/buildtime/ci_held.sh [cores] [folder]
#
# cores is a taskset list (default 0,1: two cores); folder is where the clone
# goes (default a new temporary folder, kept for inspection afterwards).
set -euo pipefail
cores=${1:-0,1}
repo=$(cd "$(dirname "$0")/../.." && pwd)
dest=${2:-$(mktemp -d -t kuvo-ci-XXXXXX)}
git clone --quiet "$repo" "$dest"
git -C "$dest" checkout --quiet "$(git -C "$repo" rev-parse HEAD)"
echo "ci_held: $(git -C "$dest" log --oneline -1) in $dest, cores $cores"
status=0
CCACHE_DISABLE=1 taskset -c "$cores" bash "$dest/.ci/run" || status=$?
python3 "$repo/tools/buildtime/buildtime.py" "$dest/build/.ninja_log"
exit $status
