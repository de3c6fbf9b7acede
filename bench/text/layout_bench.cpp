// The two costs every text element pays: a layout-cache hit each frame, and a
// paragraph layout when its text or width changes. Each is reported beside a
// baseline measured in the same run (hashing the request; the engine's own
// shaping and wrapping), so that noisy machines still give stable ratios.

#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "bench/support/growth_exponent.h"
#include "orvo/internal/text/lines/paragraph.h"
#include "orvo/internal/text/system.h"
#include "orvo/internal/text/system_data.h"
#include "orvo/internal/text/testengine/test_engine.h"

namespace orvo::text {
namespace {

using Clock = std::chrono::steady_clock;

std::unique_ptr<System> testSystem() {
  return detail::newSystem([] { return std::make_unique<testengine::Engine>(); });
}

// A paragraph of words of 2 to 9 letters, about `runes` long.
std::string words(size_t runes) {
  std::string text;
  for (size_t i = 0; text.size() < runes; i++) {
    text.append(2 + i * 7 % 8, static_cast<char>('a' + i % 26));
    text.push_back(' ');
  }
  return text;
}

// The calling thread's CPU time in nanoseconds, which other processes on a
// shared machine do not inflate.
double cpuNanos() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

double nanosPer(Clock::duration d, int64_t n) {
  return std::chrono::duration<double, std::nano>(d).count() / static_cast<double>(n);
}

// LayoutFrom with Params equal to the cached request: the lock, hashing and
// comparing the key, and marking the entry used.
void BM_LayoutFromHit(benchmark::State& state) {
  std::unique_ptr<System> sys = testSystem();
  Params p{.Text = words(static_cast<size_t>(state.range(0))),
           .Style = Style{.Size = 14},
           .Width = 300,
           .Spans = ""};
  std::shared_ptr<const Layout> held = sys->Layout(p);
  Params asked = p;  // an equal request, as a toolkit builds it anew each frame
  Clock::time_point start = Clock::now();
  for (auto _ : state) {
    held = sys->LayoutFrom(held.get(), asked);
    benchmark::DoNotOptimize(held.get());
  }
  double hit = nanosPer(Clock::now() - start, state.iterations());

  constexpr int kHashes = 200000;
  size_t sink = 0;
  start = Clock::now();
  for (int i = 0; i < kHashes; i++) {
    asked.MaxLines = i & 1;  // defeats hoisting the hash out of the loop
    sink += ParamsHash()(asked);
  }
  benchmark::DoNotOptimize(sink);
  double hash = nanosPer(Clock::now() - start, kHashes);
  state.counters["ns_per_hit"] = hit;
  state.counters["hash_ns"] = hash;
  state.counters["hit_per_hash"] = hit / hash;
}
BENCHMARK(BM_LayoutFromHit)->Arg(20)->Arg(200)->Arg(2000);

// Laying out one wrapped paragraph afresh, in runes per second, beside the
// engine shaping and wrapping the same runes with nothing around it.
void BM_ParagraphLayout(benchmark::State& state) {
  std::unique_ptr<System> sys = testSystem();
  if (state.range(1)) sys->UseJustify();
  Params p{.Text = words(static_cast<size_t>(state.range(0))),
           .Style = Style{.Size = 14},
           .Width = 300,
           .Justify = state.range(1) != 0};
  int64_t runes = static_cast<int64_t>(sys->Shape(p)->Runes.size());
  Clock::time_point start = Clock::now();
  for (auto _ : state) benchmark::DoNotOptimize(sys->Shape(p).get());
  double layout = nanosPer(Clock::now() - start, state.iterations());

  detail::SystemData& d = detail::dataOf(*sys);
  std::vector<char32_t> text = detail::decodeRunes(p.Text);
  constexpr int kRounds = 50;
  start = Clock::now();
  for (int i = 0; i < kRounds; i++) {
    d.engine().resetScratch();
    benchmark::DoNotOptimize(d.engine().shape(text, p.Style, {}, p.Width, false, false).data());
  }
  double engine = nanosPer(Clock::now() - start, kRounds);

  state.SetItemsProcessed(state.iterations() * runes);
  state.counters["engine_runes_per_s"] = static_cast<double>(runes) * 1e9 / engine;
  state.counters["layout_per_engine"] = layout / engine;
}
BENCHMARK(BM_ParagraphLayout)->Args({2000, 0})->Args({2000, 1})->Args({20000, 0});

// How a paragraph layout's cost beside the engine's grows with its length:
// 2,000, 6,325 and 20,000 runes laid out in turn each iteration (CPU time),
// each beside the engine shaping the same runes. The exponent is log(t20000 / t2000) /
// log(10) of the layout times, 1 for linear growth; the ratios should stay
// flat.
void BM_ParagraphGrowth(benchmark::State& state) {
  constexpr size_t kSizes[] = {2000, 6325, 20000};
  struct sized {
    std::unique_ptr<System> sys;
    Params p;
    std::vector<char32_t> runes;
    double layout = 0;
    double engine = 0;
  };
  std::vector<sized> all;
  for (size_t n : kSizes) {
    sized s{testSystem(), Params{.Text = words(n), .Style = Style{.Size = 14}, .Width = 300}};
    s.runes = detail::decodeRunes(s.p.Text);
    s.sys->Shape(s.p);
    all.push_back(std::move(s));
  }
  int64_t i = 0;
  for (auto _ : state) {
    for (sized& s : all) {
      // A width not asked for before, so that the layout cache cannot answer.
      s.p.Width = 300 + static_cast<float>(i % 4096) / 16;
      double start = cpuNanos();
      benchmark::DoNotOptimize(s.sys->Shape(s.p).get());
      double shaped = cpuNanos();
      detail::SystemData& d = detail::dataOf(*s.sys);
      d.engine().resetScratch();
      benchmark::DoNotOptimize(
          d.engine().shape(s.runes, s.p.Style, {}, s.p.Width, false, false).data());
      s.layout += shaped - start;
      s.engine += cpuNanos() - shaped;
    }
    i++;
  }
  for (size_t k = 0; k < all.size(); k++) {
    state.counters["layout_per_engine_at_" + std::to_string(kSizes[k])] =
        all[k].layout / all[k].engine;
  }
  state.counters["growth_exponent"] =
      bench::GrowthExponent(all[0].layout, all[2].layout, kSizes[0], kSizes[2]);
  // The system's own share: layout less the engine's shaping and wrapping.
  state.counters["system_growth_exponent"] = bench::GrowthExponent(
      all[0].layout - all[0].engine, all[2].layout - all[2].engine, kSizes[0], kSizes[2]);
}
BENCHMARK(BM_ParagraphGrowth);

}  // namespace
}  // namespace orvo::text

BENCHMARK_MAIN();
