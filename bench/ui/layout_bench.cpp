// The layout pass over a 5,000-element view: cold (a fresh engine, so every
// box is computed and every text is asked of the text system) and warm (the
// same tree again, replayed from the layout memo), plus a relayout whose memo
// is dirtied while the text caches stay warm. Times cover layoutTree only;
// the build of each frame is excluded. Text runs on the deterministic test
// engine so that figures do not depend on installed fonts. Heap allocations
// inside the layout pass are counted per frame; a warm frame makes none. One iteration is
// one frame, so the time column reads as microseconds per frame.

#include <benchmark/benchmark.h>

#include <memory>

#include "base/testing/allocation_count.h"
#include "orvo/internal/text/system.h"
#include "orvo/internal/text/system_data.h"
#include "orvo/internal/text/testengine/test_engine.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/layout/layout.h"

namespace orvo::ui {
namespace {

constexpr int kGroups = 100;
constexpr int kRowsPerGroup = 49;  // 100 groups of 1 + 49 elements: 5,000

std::unique_ptr<text::System> testText() {
  return text::detail::newSystem([] { return std::make_unique<text::testengine::Engine>(); });
}

// A list-like view: keyed groups of rows, a text in every other row.
void buildView(context& c) {
  for (int g = 0; g < kGroups; g++) {
    c.setNextKey(Key(g));
    node* group = c.newElement(Kind::kBox);
    group->Column()->Gap(4)->Padding({8});
    c.Children(group, [&] {
      for (int r = 0; r < kRowsPerGroup; r++) {
        if (r % 2 == 0) {
          c.newElement(Kind::kBox)->Row()->Height(24);
        } else {
          c.newElement(Kind::kText)->text = "a row of text that wraps in a narrow window";
        }
      }
    });
  }
}

void build(engine& rt) {
  rt.frame++;
  rt.pass = 0;
  rt.c.reset(base::TimePoint{}, 1200, 800);
  buildView(rt.c);
}

void finish(engine& rt) {
  rt.prune();
  rt.c.finish(/*exitsBuilt=*/false);
}

void report(benchmark::State& bench, uint64_t computed, long frames, long allocations) {
  bench.counters["elements"] = kGroups * (kRowsPerGroup + 1) + 1;
  bench.counters["allocs_per_frame"] =
      frames > 0 ? static_cast<double>(allocations) / static_cast<double>(frames) : 0;
  bench.counters["boxes_per_frame"] =
      frames > 0 ? static_cast<double>(computed) / static_cast<double>(frames) : 0;
}

void BM_LayoutCold(benchmark::State& bench) {
  std::unique_ptr<text::System> sys = testText();
  uint64_t computed = 0;
  long frames = 0;
  long allocations = 0;
  for (auto _ : bench) {
    bench.PauseTiming();
    auto rt = std::make_unique<engine>();
    rt->text = sys.get();
    build(*rt);
    long before = base::testing::Allocations();
    bench.ResumeTiming();
    layoutTree(*rt->c.root, 1200, 800);
    bench.PauseTiming();
    allocations += base::testing::Allocations() - before;
    computed += rt->computed;
    frames++;
    rt.reset();
    bench.ResumeTiming();
  }
  report(bench, computed, frames, allocations);
}
BENCHMARK(BM_LayoutCold)->Unit(benchmark::kMicrosecond);

// Lays the same view out frame after frame; dirtyMemo makes every frame
// compare afresh, as after a font change.
void relayout(benchmark::State& bench, bool dirtyMemo) {
  std::unique_ptr<text::System> sys = testText();
  engine rt;
  rt.text = sys.get();
  for (int i = 0; i < 2; i++) {
    build(rt);
    layoutTree(*rt.c.root, 1200, 800);
    finish(rt);
  }
  uint64_t before = rt.computed;
  long frames = 0;
  long allocations = 0;
  for (auto _ : bench) {
    bench.PauseTiming();
    build(rt);
    if (dirtyMemo) rt.layGenOK = false;
    long at = base::testing::Allocations();
    bench.ResumeTiming();
    layoutTree(*rt.c.root, 1200, 800);
    bench.PauseTiming();
    allocations += base::testing::Allocations() - at;
    finish(rt);
    frames++;
    bench.ResumeTiming();
  }
  report(bench, rt.computed - before, frames, allocations);
}

void BM_LayoutWarm(benchmark::State& bench) { relayout(bench, /*dirtyMemo=*/false); }
BENCHMARK(BM_LayoutWarm)->Unit(benchmark::kMicrosecond);

void BM_LayoutDirtyMemo(benchmark::State& bench) { relayout(bench, /*dirtyMemo=*/true); }
BENCHMARK(BM_LayoutDirtyMemo)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orvo::ui

BENCHMARK_MAIN();
