#!/usr/bin/env bash
# Fuzzes the SVG parser and renderer with clang-16's libFuzzer under
# AddressSanitizer and UndefinedBehaviorSanitizer. A developer run, not part of
# the CMake build (GCC has no libFuzzer).
#
#   tools/fuzz/svg.sh [seconds]     fuzz (default 600 s), new inputs go to build-fuzz/svg-corpus
#   tools/fuzz/svg.sh --minimise    merge build-fuzz/svg-corpus into the committed corpus: the
#                                   fewest inputs that together reach every covered edge
#
# The committed corpus (orvo/internal/svg/testdata/fuzz_corpus) is replayed by
# the svg package's tests on every build.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=${FUZZ_BUILD:-$root/build-fuzz}
corpus=$root/orvo/internal/svg/testdata/fuzz_corpus
mkdir -p "$out/svg-corpus"
cd "$root"
source tools/fuzz/replace_merged.sh
tools/setup/setup.sh dev

# clang-16 reports an older concepts level than libstdc++ 12 wants before it
# offers std::expected; the features that header uses are all there (clang-14
# lacks conditionally trivial destructors, so base::Result does not build).
flags=(-std=c++2b -Wno-macro-redefined -D__cpp_concepts=202002L -O1 -g -I"$root"
       -ffp-contract=off -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
sources=(base/error.cpp base/ascii.cpp base/color.cpp tools/fuzz/svg_fuzzer.cpp
         orvo/internal/svg/fuzz_one_test_support.cpp)
for f in orvo/internal/vec/*.cpp orvo/internal/svg/*.cpp; do
  [[ $f == *_test.cpp || $f == *_test_support.cpp ]] || sources+=("$f")
done
binary=$out/svg_fuzzer
if [[ ! -x $binary || -n $(find "${sources[@]}" orvo/internal/svg/*.h orvo/internal/vec/*.h -newer "$binary") ]]; then
  # Not "svg fuzz:", which is how the fuzzer reports a broken property and
  # what fuzz.sh looks for in this log.
  echo "svg.sh: building $binary"
  clang++-16 "${flags[@]}" "${sources[@]}" -lfmt -o "$binary"
fi

if [[ ${1:-} == --minimise ]]; then
  fresh=$out/svg-merged
  rm -rf "$fresh" && mkdir -p "$fresh"
  "$binary" -set_cover_merge=1 -use_counters=0 -max_len=8192 "$fresh" "$corpus" "$out/svg-corpus"
  replace_merged "$corpus" "$fresh"
  echo "svg.sh: corpus now $(ls "$corpus" | wc -l) files"
  exit 0
fi

seconds=${1:-600}
exec "$binary" -max_total_time="$seconds" -max_len=8192 -timeout=10 -rss_limit_mb=2048 \
  -dict="$root/tools/fuzz/svg.dict" -print_final_stats=1 "$out/svg-corpus" "$corpus"
