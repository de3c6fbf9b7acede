#!/usr/bin/env bash
# The shell's form of base/testing/patience.h: the bound of a wait for a
# condition in the end-to-end checks, tools/run.sh and CTest's timeouts,
# which a machine slower than any foreseen raises through
# KUVO_TEST_TIME_SCALE (a number of at least 1; unset, malformed or smaller
# counts as 1).
#
# Sourced: patience SECONDS prints SECONDS times the scale, rounded up.
# Run: base/testing/patience.sh SECONDS does the same.
patience() {
  awk -v s="$1" -v k="${KUVO_TEST_TIME_SCALE:-}" 'BEGIN {
    f = (k ~ /^ *[0-9]+([.][0-9]*)?([eE][+-]?[0-9]+)?$/ && k + 0 >= 1) ? k + 0 : 1
    n = s * f
    printf "%d\n", (n == int(n)) ? n : int(n) + 1
  }'
}
if [[ "${BASH_SOURCE[0]}" == "$0" ]]; then patience "$1"; fi
