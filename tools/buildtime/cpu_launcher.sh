#!/usr/bin/env bash
# Compiler and linker launcher that records each step's CPU time, for
# comparing builds on a shared machine, where wall times mean little: appends
# "user system elapsed output" (seconds) to the file $KUVO_CPU_LOG. It takes
# the place of ccache, so every step really runs:
#
#   cmake -S . -B build-cpu -G Ninja -DCCACHE_PROGRAM=$PWD/tools/buildtime/cpu_launcher.sh \
#         -DCMAKE_CXX_LINKER_LAUNCHER=$PWD/tools/buildtime/cpu_launcher.sh
#   KUVO_CPU_LOG=$PWD/cpu.log ninja -C build-cpu <targets>
set -euo pipefail
out=""
prev=""
for arg in "$@"; do
  [[ $prev == -o ]] && out=$arg
  prev=$arg
done
exec /usr/bin/time -a -o "${KUVO_CPU_LOG:?set KUVO_CPU_LOG to the file that collects the times}" \
  -f "%U %S %e $out" "$@"
