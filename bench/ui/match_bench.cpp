// The flight step of shared-element flights: a frame with 50 running lifted
// flights (cards of a row of three children, each flying from a 100 x 40
// box in one column to a 140 x 40 box in another, so each frame lays the
// card out again at its animated size), against the layout pass of the same
// frame without the flight step. The frame time stands still half way
// through the flights, so every frame is a steady frame of running
// flights. Heap allocations inside the timed part are counted per frame;
// the steady flight step makes none. One iteration is one frame.

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <memory>

#include "base/testing/allocation_count.h"
#include "bench/support/ratio_reporter.h"
#include "bench/support/still_host.h"
#include "orvo/internal/text/system.h"
#include "orvo/internal/text/system_data.h"
#include "orvo/internal/text/testengine/test_engine.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/host/host.h"
#include "orvo/ui/layout/layout.h"
#include "orvo/ui/motion/match.h"
#include "orvo/ui/motion/transition.h"

namespace orvo::ui {
namespace {

constexpr int kFlights = 50;

// The cards in the left column (landed false) or the right one.
void build(engine& rt, bool landed, base::TimePoint now) {
  rt.frame++;
  rt.pass = 0;
  rt.c.reset(now, 1200, 2400);
  context& c = rt.c;
  for (int i = 0; i < kFlights; i++) {
    c.setNextKey(Key(landed ? 1000 + i : i));
    node* card = c.newElement(Kind::kBox)->Row()->Gap(4)->Padding({4});
    card->Width(landed ? 140 : 100)->Height(40)->Margin({4, 0, 4, landed ? 600.0f : 0.0f});
    registerTransition(*card, ElementTransition{.Match = Key(i), .Fly = true});
    c.Children(card, [&] {
      for (int k = 0; k < 3; k++) c.newElement(Kind::kBox)->Width(24)->Height(24);
    });
  }
}

void frames(benchmark::State& bench, bool timeMove) {
  std::unique_ptr<text::System> sys =
      text::detail::newSystem([] { return std::make_unique<text::testengine::Engine>(); });
  ::bench::stillHost windowHost{{1200, 2400, 2}, ""};
  engine rt;
  rt.host = &windowHost;
  rt.text = sys.get();
  rt.prefsKnown = true;
  installTransitions(rt.hooks);
  auto settle = [&] {
    rt.prune();
    rt.c.finish(rt.exitsBuilt);
    if (rt.exitsBuilt) rt.c.swapArenas();
  };
  base::TimePoint start{};
  for (int i = 0; i < 2; i++) {
    build(rt, false, start);
    layoutTree(*rt.c.root, 1200, 2400);
    settle();
  }
  build(rt, true, start);
  layoutTree(*rt.c.root, 1200, 2400);
  settle();
  // Half way; the flights keep their progress from here on.
  base::TimePoint mid = start + std::chrono::milliseconds(100);
  std::function<void()> move = std::move(rt.hooks.moveMatches);
  long frameCount = 0;
  long allocations = 0;
  for (auto _ : bench) {
    bench.PauseTiming();
    build(rt, true, mid);
    if (timeMove) layoutTree(*rt.c.root, 1200, 2400);
    long at = base::testing::Allocations();
    bench.ResumeTiming();
    if (timeMove) {
      move();
    } else {
      layoutTree(*rt.c.root, 1200, 2400);
    }
    bench.PauseTiming();
    allocations += base::testing::Allocations() - at;
    if (!timeMove) move();
    settle();
    frameCount++;
    bench.ResumeTiming();
  }
  auto& m = static_cast<matches&>(*rt.matches);
  bench.counters["flights"] = static_cast<double>(m.flights.size());
  bench.counters["allocs_per_frame"] =
      frameCount > 0 ? static_cast<double>(allocations) / static_cast<double>(frameCount) : 0;
}

void BM_MoveFlights50(benchmark::State& bench) { frames(bench, /*timeMove=*/true); }
BENCHMARK(BM_MoveFlights50)->Unit(benchmark::kMicrosecond);

void BM_LayoutPass(benchmark::State& bench) { frames(bench, /*timeMove=*/false); }
BENCHMARK(BM_LayoutPass)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orvo::ui

int main(int argc, char** argv) {
  bench::RatioReporter reporter;
  reporter.AddRatio("move with 50 running flights / the frame's layout pass", "BM_MoveFlights50",
                    "BM_LayoutPass");
  return bench::RunBenchmarks(argc, argv, reporter);
}
