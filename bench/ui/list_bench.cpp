// One frame (build and layout) of a virtualised list scrolled by 40 points,
// for a list of 1,000,000 keyed rows against the same frame of a 100-row list
// with the same 800-point viewport. A virtualised list should cost what its
// viewport costs, whatever its length: the ratio is expected close to 1.
// Beside it, a row's arrival at a list that keeps its anchor row in place
// (the chat when a report replaces an earlier one): every measured height
// moves up a row and the new row is measured. A list of 100,000 rows with
// its newest 20,000 measured, as after the user read back through them, and
// with all of them measured, each against a screenful of 200.

#include <benchmark/benchmark.h>

#include "bench/support/ratio_reporter.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/layout/layout.h"
#include "orvo/ui/list/list_heights.h"
#include "orvo/ui/list/list_state.h"

namespace orvo::ui {
namespace {

// A list filling an 800 x 800 window; each row a box with two children.
struct listFrameBench {
  engine rt;
  ListState s;
  int n;
  node* list = nullptr;

  explicit listFrameBench(int rows) : n(rows) {
    s.Key = [](int i) { return Key(i); };
    s.ScrollTo(n / 2, kAlignCenter);
    frame();
    frame();
  }

  void frame() {
    rt.frame++;
    rt.pass = 0;
    rt.c.reset(base::TimePoint{}, 800, 800);
    list = coreList(rt.c, &s, n, [this](const ListRow&) {
      node* row = rt.c.newElement(Kind::kBox)->Row()->Height(24)->Gap(4);
      rt.c.Children(row, [&] {
        rt.c.newElement(Kind::kBox)->Width(16)->Height(16);
        rt.c.newElement(Kind::kBox)->Grow(1)->Height(12);
      });
    });
    list->Height(800);
    layoutTree(*rt.c.root, 800, 800);
    list->st->h = list->h;
    list->st->contentH = list->contentH;
    rt.prune();
    rt.c.finish(/*exitsBuilt=*/false);
  }
};

void scrolledFrames(benchmark::State& bench, int rows) {
  listFrameBench b(rows);
  double step = 40;
  for (auto _ : bench) {
    // Back and forth, so that the short list never reaches an end.
    b.list->st->scrollY += step;
    step = -step;
    b.frame();
  }
  bench.counters["rows"] = rows;
}

void BM_MillionRowListFrame(benchmark::State& bench) { scrolledFrames(bench, 1000000); }
BENCHMARK(BM_MillionRowListFrame)->Unit(benchmark::kMicrosecond);

void BM_HundredRowListFrame(benchmark::State& bench) { scrolledFrames(bench, 100); }
BENCHMARK(BM_HundredRowListFrame)->Unit(benchmark::kMicrosecond);

// The heights of a list of `rows` rows whose newest `measured` are
// measured, then per iteration one row's arrival: the rows move up one and
// the new last row is measured; the top of a row in view is asked after
// it, as the frame's layout asks.
// Each arrival measures one more row; a fixed number keeps the read-back
// list known in part for the whole run.
constexpr int kArrivals = 20000;

void anchoredArrivals(benchmark::State& bench, int rows, int measured) {
  listHeights h;
  h.resize(rows);
  const float sizes[] = {24, 31.5f, 48, 24, 72.25f};
  for (int r = rows - measured; r < rows; r++) h.set(r, sizes[r % 5]);
  int arrived = 0;
  for (auto _ : bench) {
    h.shift(-1);
    h.set(rows - 1, sizes[arrived++ % 5]);
    benchmark::DoNotOptimize(h.top(rows - 20, 4));
  }
  bench.counters["measured rows"] = measured;
}

void BM_ArrivalReadBack(benchmark::State& bench) { anchoredArrivals(bench, 100000, 20000); }
BENCHMARK(BM_ArrivalReadBack)->Iterations(kArrivals)->Unit(benchmark::kMicrosecond);

void BM_ArrivalAllMeasured(benchmark::State& bench) { anchoredArrivals(bench, 100000, 100000); }
BENCHMARK(BM_ArrivalAllMeasured)->Iterations(kArrivals)->Unit(benchmark::kMicrosecond);

void BM_ArrivalScreenful(benchmark::State& bench) { anchoredArrivals(bench, 200, 200); }
BENCHMARK(BM_ArrivalScreenful)->Iterations(kArrivals)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orvo::ui

int main(int argc, char** argv) {
  bench::RatioReporter reporter;
  reporter.AddRatio("frame of a 1,000,000-row list / of a 100-row list, scrolled 40 points",
                    "BM_MillionRowListFrame", "BM_HundredRowListFrame");
  reporter.AddRatio(
      "a row's arrival under a kept anchor, the newest 20,000 of 100,000 measured / 200",
      "BM_ArrivalReadBack", "BM_ArrivalScreenful");
  reporter.AddRatio("a row's arrival under a kept anchor, 100,000 measured / 200",
                    "BM_ArrivalAllMeasured", "BM_ArrivalScreenful");
  return bench::RunBenchmarks(argc, argv, reporter);
}
