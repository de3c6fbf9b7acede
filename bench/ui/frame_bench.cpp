// The toolkit core's own cost per frame for a 5,000-element view, without
// layout and paint: one build pass with pruning and the arena's end of frame,
// and the engine's whole frame loop (build, commit, prune, present) over a
// host that draws nothing. Reports heap allocations per steady frame, which
// must be zero.

#include <benchmark/benchmark.h>

#include "base/testing/allocation_count.h"
#include "bench/support/still_host.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/host/host.h"

namespace orvo::ui {
namespace {

constexpr int kGroups = 100;
constexpr int kRowsPerGroup = 49;  // 100 groups of 1 + 49 elements: 5,000

// A list-like view: keyed groups of rows with a text in every other row.
void buildView(context& c) {
  for (int g = 0; g < kGroups; g++) {
    c.setNextKey(Key(g));
    node* group = c.newElement(Kind::kBox);
    group->Column()->Gap(4)->Padding({8});
    c.Children(group, [&] {
      for (int r = 0; r < kRowsPerGroup; r++) {
        node* row = c.newElement(r % 2 == 0 ? Kind::kBox : Kind::kText);
        row->Row()->Height(24)->Background(RGBA(240, 240, 240, 255));
      }
    });
  }
}

void runFrame(engine& rt) {
  rt.frame++;
  rt.pass = 0;
  rt.c.reset(base::TimePoint{}, 1200, 800);
  buildView(rt.c);
  rt.prune();
  rt.c.finish(/*exitsBuilt=*/false);
}

void BM_BuildAndPrune5000(benchmark::State& bench) {
  engine rt;
  runFrame(rt);  // warm: states and arena grown
  runFrame(rt);
  long before = base::testing::Allocations();
  long frames = 0;
  for (auto _ : bench) {
    runFrame(rt);
    frames++;
  }
  long allocations = base::testing::Allocations() - before;
  int elements = kGroups * (kRowsPerGroup + 1) + 1;
  bench.counters["elements"] = elements;
  bench.counters["ns_per_element"] =
      benchmark::Counter(static_cast<double>(frames) * elements,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  bench.counters["allocs_per_frame"] = frames > 0 ? static_cast<double>(allocations) / frames : 0;
}
BENCHMARK(BM_BuildAndPrune5000)->Unit(benchmark::kMicrosecond);

void BM_FrameBuildCommitPrune5000(benchmark::State& bench) {
  ::bench::stillHost host{{1200, 800, 2}, ""};
  std::unique_ptr<engine> rt = newRuntime([](context& c) { buildView(c); }, &host);
  // The core's own cost: layout is measured in layout_bench.cpp.
  rt->steps.layoutTree = nullptr;
  rt->steps.measureFit = nullptr;
  rt->runFrame();  // warm: states, arena and commit lists grown
  rt->runFrame();
  long before = base::testing::Allocations();
  long frames = 0;
  for (auto _ : bench) {
    rt->runFrame();
    frames++;
  }
  long allocations = base::testing::Allocations() - before;
  int elements = kGroups * (kRowsPerGroup + 1) + 1;
  bench.counters["elements"] = elements;
  bench.counters["hits"] = static_cast<double>(rt->hits.size());
  bench.counters["ns_per_element"] =
      benchmark::Counter(static_cast<double>(frames) * elements,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  bench.counters["allocs_per_frame"] = frames > 0 ? static_cast<double>(allocations) / frames : 0;
}
BENCHMARK(BM_FrameBuildCommitPrune5000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orvo::ui

BENCHMARK_MAIN();
