// The glyph cache's steady state and its most expensive miss. A painted frame
// asks the text system for every visible glyph, so a cache hit must cost
// little more than the lookup it is built on; the worst miss is the widest
// outline (128 pixels) around a large glyph, which the stroke filter computes
// once per glyph, size and width. Each is reported beside a baseline measured
// in the same run, so that noisy machines still give stable ratios.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "orvo/internal/text/font.h"
#include "orvo/internal/text/glyphs/glyph_filters.h"
#include "orvo/internal/text/system.h"
#include "orvo/internal/text/system_data.h"
#include "orvo/internal/text/testengine/test_engine.h"

namespace orvo::text {
namespace {

using Clock = std::chrono::steady_clock;

double nanosPer(Clock::duration d, int64_t n) {
  return std::chrono::duration<double, std::nano>(d).count() / static_cast<double>(n);
}

// Glyph hits for a line's worth of distinct glyphs at moving pen positions,
// beside a lock and a hash-map lookup of a 64-bit key (the least a hit can
// cost).
void BM_GlyphCacheHit(benchmark::State& state) {
  testengine::Options options;
  options.steps = placement{.n = 3, .round = false};
  std::unique_ptr<System> sys =
      detail::newSystem([options] { return std::make_unique<testengine::Engine>(options); });
  Font font{.Size = 13, .shaded = true, .thickens = true};
  constexpr uint32_t kGlyphs = 64;
  for (uint32_t id = 33; id < 33 + kGlyphs; id++) {
    for (float step : {0.0f, 0.4f, 0.7f}) sys->Glyph(&font, id, 2, step, 0, false);
  }
  uint32_t i = 0;
  Clock::time_point start = Clock::now();
  for (auto _ : state) {
    uint32_t id = 33 + i % kGlyphs;
    float x = static_cast<float>(i % 997) * 7.3f;
    benchmark::DoNotOptimize(sys->Glyph(&font, id, 2, x, 0, false));
    i++;
  }
  double hit = nanosPer(Clock::now() - start, state.iterations());

  std::mutex mu;
  std::unordered_map<uint64_t, uint64_t> plain;
  for (uint64_t k = 0; k < 3 * kGlyphs; k++) plain[k * 0x9e3779b97f4a7c15ull] = k;
  constexpr int kLookups = 2000000;
  uint64_t sink = 0;
  start = Clock::now();
  for (int k = 0; k < kLookups; k++) {
    std::lock_guard lock(mu);
    sink += plain.find(static_cast<uint64_t>(k % (3 * kGlyphs)) * 0x9e3779b97f4a7c15ull)->second;
  }
  benchmark::DoNotOptimize(sink);
  double lookup = nanosPer(Clock::now() - start, kLookups);

  state.SetItemsProcessed(state.iterations());
  state.counters["ns_per_hit"] = hit;
  state.counters["hit_per_lookup"] = hit / lookup;
}
BENCHMARK(BM_GlyphCacheHit);

// A glyph-like bitmap: an anti-aliased ring `side` pixels across.
bitmap ring(int side) {
  bitmap b{.w = side, .h = side};
  b.pix.resize(static_cast<size_t>(side) * side);
  double c = (side - 1) / 2.0;
  for (int y = 0; y < side; y++) {
    for (int x = 0; x < side; x++) {
      double d = std::hypot(x - c, y - c);
      double v = std::clamp(std::min(c - d, d - c / 2), 0.0, 1.0);
      b.pix[static_cast<size_t>(y) * side + x] = static_cast<uint8_t>(255 * v + 0.5);
    }
  }
  return b;
}

// The widest stroke (128 pixels, radius 64) around a large glyph, beside the
// widest blur (64 pixels) of the same glyph.
void BM_StrokeWidest(benchmark::State& state) {
  bitmap glyph = ring(static_cast<int>(state.range(0)));
  Clock::time_point start = Clock::now();
  for (auto _ : state) benchmark::DoNotOptimize(strokeBitmap(glyph, 64).pix.data());
  double stroke = nanosPer(Clock::now() - start, state.iterations());

  constexpr int kBlurs = 3;
  start = Clock::now();
  for (int k = 0; k < kBlurs; k++) benchmark::DoNotOptimize(blurBitmap(glyph, 64).pix.data());
  double blur = nanosPer(Clock::now() - start, kBlurs);

  state.counters["ms_per_stroke"] = stroke / 1e6;
  state.counters["stroke_per_blur"] = stroke / blur;
}
BENCHMARK(BM_StrokeWidest)->Arg(16)->Arg(96)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvo::text

BENCHMARK_MAIN();
