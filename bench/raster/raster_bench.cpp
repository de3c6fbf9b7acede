// The software renderer on a typical window at 2560 x 1600 (a sidebar of 40
// rows with text, a conversation of 20 bubbles with shadows, a composer):
// a whole frame with 1, 2 and 7 workers and the automatic count, and a
// redraw of the damage of one changed glyph run. Each reports milliseconds
// and its ratio to a plain memcpy of the frame, measured in the same run.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "orvo/internal/raster/renderer.h"
#include "orvo/internal/raster/test_support.h"

namespace orvo::raster {
namespace {

constexpr int kW = 2560;
constexpr int kH = 1600;

using clock = std::chrono::steady_clock;

// The fastest of several copies of one frame's bytes, in seconds.
double memcpySeconds() {
  static const double seconds = [] {
    std::vector<uint8_t> a(static_cast<size_t>(kW) * kH * 4, 1);
    std::vector<uint8_t> b(a.size());
    double best = 1e9;
    for (int i = 0; i < 30; i++) {
      auto t0 = clock::now();
      std::memcpy(b.data(), a.data(), a.size());
      benchmark::DoNotOptimize(b.data());
      benchmark::ClobberMemory();
      best = std::min(best, std::chrono::duration<double>(clock::now() - t0).count());
    }
    return best;
  }();
  return seconds;
}

const scene::Scene& windowScene() {
  static const testing::GlyphAtlases atlases = testing::NewGlyphAtlases();
  static const scene::Scene s = testing::WindowScene(kW, kH, 2, atlases);
  return s;
}

void report(benchmark::State& state, double seconds) {
  double per = seconds / static_cast<double>(state.iterations());
  state.counters["ms"] = per * 1e3;
  state.counters["x_memcpy"] = per / memcpySeconds();
}

void BM_Memcpy(benchmark::State& state) {
  std::vector<uint8_t> a(static_cast<size_t>(kW) * kH * 4, 1);
  std::vector<uint8_t> b(a.size());
  double seconds = 0;
  for (auto _ : state) {
    auto t0 = clock::now();
    std::memcpy(b.data(), a.data(), a.size());
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
    seconds += std::chrono::duration<double>(clock::now() - t0).count();
  }
  report(state, seconds);
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);

// Arg: workers (0 for the automatic count).
void BM_FullFrame(benchmark::State& state) {
  const scene::Scene& s = windowScene();
  Renderer r;
  r.SetWorkers(static_cast<int>(state.range(0)));
  r.Render(s);
  double seconds = 0;
  for (auto _ : state) {
    r.Invalidate();
    auto t0 = clock::now();
    r.Render(s);
    seconds += std::chrono::duration<double>(clock::now() - t0).count();
  }
  report(state, seconds);
}
BENCHMARK(BM_FullFrame)
    ->Arg(1)
    ->Arg(2)
    ->Arg(7)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// One sidebar row's text changes colour every frame; only its damage is drawn.
void BM_GlyphRunDamage(benchmark::State& state) {
  scene::Scene s = windowScene();
  const scene::Op& run = s.Ops[testing::WindowRowText(s, 7)];
  scene::Glyph& glyph = s.Glyphs[static_cast<size_t>(run.Start)];
  Renderer r;
  r.Render(s);
  double seconds = 0;
  int64_t pixels = 0;
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    glyph.Color.R = flip ? 200 : 28;
    auto t0 = clock::now();
    std::span<const scene::IRect> damage = r.Render(s);
    seconds += std::chrono::duration<double>(clock::now() - t0).count();
    for (const scene::IRect& d : damage) pixels += d.Area();
  }
  report(state, seconds);
  state.counters["damage_px"] =
      static_cast<double>(pixels) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_GlyphRunDamage)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
}  // namespace orvo::raster

BENCHMARK_MAIN();
