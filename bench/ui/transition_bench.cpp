// The layout step of layout transitions: a frame of 1,000 elements that all
// register a Transition with an enter motion, laid out while nothing moves,
// against the same
// frame's layout with no element registered. Times cover layoutTree only
// (the build is excluded); the transition step runs inside it, after the
// root's layout. Heap allocations inside the timed part are counted per
// frame; a steady frame makes none. One iteration is one frame.

#include <benchmark/benchmark.h>

#include <memory>

#include "base/testing/allocation_count.h"
#include "bench/support/ratio_reporter.h"
#include "orvo/internal/text/system.h"
#include "orvo/internal/text/system_data.h"
#include "orvo/internal/text/testengine/test_engine.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/layout/layout.h"
#include "orvo/ui/motion/transition.h"

namespace orvo::ui {
namespace {

constexpr int kGroups = 50;
constexpr int kCardsPerGroup = 19;  // 50 groups of 1 + 19 elements: 1,000

std::unique_ptr<text::System> testText() {
  return text::detail::newSystem([] { return std::make_unique<text::testengine::Engine>(); });
}

// Keyed groups of cards, each element registered when `transitions` is set.
void build(engine& rt, bool transitions) {
  rt.frame++;
  rt.pass = 0;
  rt.c.reset(base::TimePoint{}, 1200, 800);
  context& c = rt.c;
  const ElementTransition t{.Enter = Motion{.Y = 8}};
  for (int g = 0; g < kGroups; g++) {
    c.setNextKey(Key(g));
    node* group = c.newElement(Kind::kBox);
    group->Column()->Gap(4)->Padding({8});
    if (transitions) registerTransition(*group, t);
    c.Children(group, [&] {
      for (int r = 0; r < kCardsPerGroup; r++) {
        node* card = c.newElement(Kind::kBox)->Row()->Height(24)->Width(300);
        if (transitions) registerTransition(*card, t);
      }
    });
  }
}

void frames(benchmark::State& bench, bool transitions) {
  std::unique_ptr<text::System> sys = testText();
  engine rt;
  rt.text = sys.get();
  rt.prefsKnown = true;
  installTransitions(rt.hooks);
  auto settle = [&] {
    rt.prune();
    rt.c.finish(rt.exitsBuilt);
    if (rt.exitsBuilt) rt.c.swapArenas();
  };
  for (int i = 0; i < 3; i++) {
    build(rt, transitions);
    layoutTree(*rt.c.root, 1200, 800);
    settle();
  }
  long frameCount = 0;
  long allocations = 0;
  for (auto _ : bench) {
    bench.PauseTiming();
    build(rt, transitions);
    long at = base::testing::Allocations();
    bench.ResumeTiming();
    layoutTree(*rt.c.root, 1200, 800);
    bench.PauseTiming();
    allocations += base::testing::Allocations() - at;
    settle();
    frameCount++;
    bench.ResumeTiming();
  }
  bench.counters["registered"] = transitions ? kGroups * (kCardsPerGroup + 1) : 0;
  bench.counters["allocs_per_frame"] =
      frameCount > 0 ? static_cast<double>(allocations) / static_cast<double>(frameCount) : 0;
}

void BM_LayoutWithTransitions(benchmark::State& bench) { frames(bench, /*transitions=*/true); }
BENCHMARK(BM_LayoutWithTransitions)->Unit(benchmark::kMicrosecond);

void BM_LayoutWithoutTransitions(benchmark::State& bench) { frames(bench, /*transitions=*/false); }
BENCHMARK(BM_LayoutWithoutTransitions)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orvo::ui

int main(int argc, char** argv) {
  bench::RatioReporter reporter;
  reporter.AddRatio("layout with 1,000 transitions / layout without", "BM_LayoutWithTransitions",
                    "BM_LayoutWithoutTransitions");
  return bench::RunBenchmarks(argc, argv, reporter);
}
