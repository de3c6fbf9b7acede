// One build pass of a 5,000-element view followed by pruning and the arena's
// end of frame, without layout and paint: the toolkit core's own cost per
// frame. Reports heap allocations per steady frame, which must be zero.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "orvo/ui/runtime.h"

namespace {

std::atomic<long> g_allocations{0};

}  // namespace

void* operator new(size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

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
  long before = g_allocations.load();
  long frames = 0;
  for (auto _ : bench) {
    runFrame(rt);
    frames++;
  }
  long allocations = g_allocations.load() - before;
  int elements = kGroups * (kRowsPerGroup + 1) + 1;
  bench.counters["elements"] = elements;
  bench.counters["ns_per_element"] =
      benchmark::Counter(static_cast<double>(frames) * elements, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  bench.counters["allocs_per_frame"] = frames > 0 ? static_cast<double>(allocations) / frames : 0;
}
BENCHMARK(BM_BuildAndPrune5000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orvo::ui

BENCHMARK_MAIN();
