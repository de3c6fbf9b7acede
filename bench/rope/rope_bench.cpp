// What an edit and an offset conversion cost on a very large text. A small
// edit of a rope is a few splits and joins; the same edit of a flat string
// moves everything after it, so the string insert is the baseline reported
// beside each figure as a ratio.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <string>

#include "orvo/internal/rope/rope.h"

namespace orvo::rope {
namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kTextBytes = 100 * 1024 * 1024;

// Lines of mixed ASCII with an occasional two-byte and four-byte rune.
const std::string& bigText() {
  static const std::string* text = [] {
    auto* made = new std::string;
    made->reserve(kTextBytes + 128);
    for (size_t line = 0; made->size() < kTextBytes; ++line) {
      made->append("the quick brown fox jumps over the lazy dog ");
      if (line % 7 == 0) made->append("caf\xC3\xA9 ");
      if (line % 31 == 0) made->append("\xF0\x9F\x98\x80 ");
      made->push_back('\n');
    }
    return made;
  }();
  return *text;
}

const Rope& bigRope() {
  static const Rope* root = new Rope(Build(bigText()));
  return *root;
}

double nanosPer(Clock::duration d, int64_t n) {
  return std::chrono::duration<double, std::nano>(d).count() / static_cast<double>(n);
}

// The time of one std::string insert in the middle of the big text.
double stringInsertNanos() {
  std::string flat = bigText();
  constexpr int kInserts = 20;
  Clock::time_point start = Clock::now();
  for (int i = 0; i < kInserts; ++i) {
    flat.insert(flat.begin() + static_cast<std::ptrdiff_t>(flat.size() / 2) + i, 'x');
    benchmark::DoNotOptimize(flat.data());
  }
  return nanosPer(Clock::now() - start, kInserts);
}

void BM_RopeReplace(benchmark::State& state) {
  const Rope& root = bigRope();
  int runes = root->sum.Runes;
  int at = 0;
  Clock::time_point start = Clock::now();
  for (auto _ : state) {
    at = (at + 7919 * 1031) % runes;
    Rope edited = Replace(root, at, at + 3, "xyz");
    benchmark::DoNotOptimize(edited.get());
  }
  double replace = nanosPer(Clock::now() - start, state.iterations());
  state.counters["string_insert_over_replace"] = stringInsertNanos() / replace;
}
BENCHMARK(BM_RopeReplace);

void BM_RopeOffsets(benchmark::State& state) {
  const Rope& root = bigRope();
  int runes = root->sum.Runes;
  int units = root->sum.Units;
  int at = 0;
  Clock::time_point start = Clock::now();
  for (auto _ : state) {
    at = (at + 104729) % runes;
    benchmark::DoNotOptimize(ByteOfRune(root, at));
    benchmark::DoNotOptimize(RuneOfUnit(root, at % units));
    benchmark::DoNotOptimize(Prefix(root, at));
  }
  double conversions = nanosPer(Clock::now() - start, state.iterations());
  state.counters["string_insert_over_conversions"] = stringInsertNanos() / conversions;
}
BENCHMARK(BM_RopeOffsets);

}  // namespace
}  // namespace orvo::rope

BENCHMARK_MAIN();
