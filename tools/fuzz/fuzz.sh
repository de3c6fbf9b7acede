#!/usr/bin/env bash
# Fuzzes every reader of outside bytes with clang-16's libFuzzer under
# AddressSanitizer and UndefinedBehaviorSanitizer: the harnesses of
# tools/fuzz/harness.h, and the SVG renderer through tools/fuzz/svg.sh. A
# developer run, not part of the default build (GCC has no libFuzzer).
#
#   tools/fuzz/fuzz.sh [seconds] [harness...]   fuzz each for that long (default 600 s),
#                                               one after another; new inputs go to
#                                               build-fuzz/corpus/<harness>
#   tools/fuzz/fuzz.sh --list                   the harness names
#   tools/fuzz/fuzz.sh --minimise [harness...]  merge build-fuzz/corpus/<harness> into the
#                                               committed corpus: the fewest inputs that
#                                               together reach every covered edge, beside
#                                               the inputs named by hand
#
# FUZZ_JOBS runs that many harnesses at once (default 1); FUZZ_CPUS pins them
# (default 2-7, the cores a shared machine leaves to helpers). The committed
# corpora (tools/fuzz/corpus/<harness>) are replayed by the fuzz package's
# tests on every build.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=${FUZZ_BUILD:-$root/build-fuzz}
cpus=${FUZZ_CPUS:-2-7}
jobs=${FUZZ_JOBS:-1}
cd "$root"
source tools/fuzz/replace_merged.sh
tools/setup/setup.sh dev

mode=run
case ${1:-} in
  --list) mode=list; shift ;;
  --minimise) mode=minimise; shift ;;
  '') ;;
  *) [[ $1 =~ ^[0-9]+$ ]] && { seconds=$1; shift; } ;;
esac
seconds=${seconds:-600}
all=(sse frames records resent_lists pairing credentials markdown message plural catalog png images window_state locale
  bridge_argument update_manifest update_delta update_patch update_archive scheme_response relay
  cloud_reply orca_screen report_files pdf wav scheme_host update_feed update_signature plist
  config_files font_layout search_words code_lexers markdown_view text_editing svg)
if [[ $mode == list ]]; then printf '%s\n' "${all[@]}"; exit 0; fi
chosen=("$@")
[[ ${#chosen[@]} -gt 0 ]] || chosen=("${all[@]}")

if [[ ! -f $out/build.ninja ]]; then
  CC=clang-16 CXX=clang++-16 cmake -S . -B "$out" -G Ninja -DKUVO_SANITIZE=fuzzer \
    -DKUVO_WERROR=OFF >/dev/null
fi
taskset -c "$cpus" cmake --build "$out" -j 4 --target kuvo_fuzzer
binary=$out/tools/fuzz/kuvo_fuzzer

# Inputs larger than this add time, not reach; the markdown parser and the
# stream reader get more room for long documents and streams, and the markdown
# view for long answers.
max_len() {
  case $1 in
    markdown | markdown_view | sse | catalog | report_files | pdf) echo 16384 ;;
    png | images | wav) echo 65536 ;;
    *) echo 8192 ;;
  esac
}

fuzz_one() {
  local name=$1
  if [[ $name == svg ]]; then
    FUZZ_BUILD=$out taskset -c "$cpus" tools/fuzz/svg.sh "$seconds" >"$out/logs/svg.log" 2>&1
    return
  fi
  mkdir -p "$out/corpus/$name"
  KUVO_FUZZ_TARGET=$name taskset -c "$cpus" "$binary" -max_total_time="$seconds" \
    -max_len="$(max_len "$name")" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$out/artifacts/$name-" "$out/corpus/$name" "tools/fuzz/corpus/$name" \
    >"$out/logs/$name.log" 2>&1
}

if [[ $mode == minimise ]]; then
  for name in "${chosen[@]}"; do
    [[ $name == svg ]] && { FUZZ_BUILD=$out taskset -c "$cpus" tools/fuzz/svg.sh --minimise; continue; }
    fresh=$out/merged/$name
    rm -rf "$fresh" && mkdir -p "$fresh"
    KUVO_FUZZ_TARGET=$name taskset -c "$cpus" "$binary" -set_cover_merge=1 -use_counters=0 \
      -max_len="$(max_len "$name")" "$fresh" "tools/fuzz/corpus/$name" "$out/corpus/$name"
    replace_merged "tools/fuzz/corpus/$name" "$fresh"
    echo "fuzz: $name corpus now $(ls "tools/fuzz/corpus/$name" | wc -l) files"
  done
  exit 0
fi

mkdir -p "$out/logs" "$out/artifacts"
status=0
running=0
for name in "${chosen[@]}"; do
  fuzz_one "$name" &
  running=$((running + 1))
  if ((running >= jobs)); then
    wait -n || status=1
    running=$((running - 1))
  fi
done
while ((running > 0)); do
  wait -n || status=1
  running=$((running - 1))
done

# One line per harness: how long, how fast, and whether it found anything.
for name in "${chosen[@]}"; do
  log=$out/logs/$name.log
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo 0)
  took=$(grep -o 'stat::slowest_unit_time_sec\|Done [0-9]* runs in [0-9]* second' "$log" |
    grep -o '[0-9]* second' | grep -o '[0-9]*' || true)
  found=$(grep -m1 -E 'ERROR: (AddressSanitizer|libFuzzer)|runtime error|^fuzz [a-z_]*:|svg fuzz:' "$log" || true)
  echo "fuzz: $name: ${runs} runs in ${took:-$seconds} s ($((runs / ${took:-$seconds})) per second)${found:+; found: $found}"
done
exit $status
