// Repaint-only frames of an animated draw callback: the spinner's paint
// callback, one 75 ms step per frame, replayed into a scene of about 2,000
// ops (boxes in rows), against a full paint of the same laid-out tree. Both
// paint into the same engine's display list; the replay re-runs the one
// recorded callback and splices its ops in. One iteration is one frame.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "bench/support/ratio_reporter.h"
#include "orvo/internal/text/system.h"
#include "orvo/internal/text/system_data.h"
#include "orvo/internal/text/testengine/test_engine.h"
#include "orvo/ui/core/api_support.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/layout/layout.h"
#include "orvo/ui/paint/paint.h"
#include "orvo/ui/paint/paint_parts.h"
#include "orvo/ui/paint/transform.h"

namespace orvo::ui {
namespace {

constexpr float kWidth = 1200, kHeight = 800, kScale = 2;
constexpr int kRows = 50, kPerRow = 40;  // 2,000 boxes

struct spinnerPage {
  spinnerPage()
      : sys(text::detail::newSystem([] { return std::make_unique<text::testengine::Engine>(); })) {
    rt.text = sys.get();
    rt.prefsKnown = true;
    rt.steps.transformAt = transformAt;
    rt.frame++;
    rt.c.reset(base::TimePoint{}, kWidth, kHeight);
    context& c = rt.c;
    for (int r = 0; r < kRows; r++) {
      node* row = c.newElement(Kind::kBox)->Row()->Gap(2);
      c.Children(row, [&] {
        for (int i = 0; i < kPerRow; i++) {
          node* b = c.newElement(Kind::kBox)->Width(24)->Height(12);
          b->Background(Color{static_cast<uint8_t>(r * 5), static_cast<uint8_t>(i * 6), 200, 255});
          if (r == 0 && i == 0) b->more().paintFn = paintSpinner;
        }
      });
    }
    layoutTree(*rt.c.root, kWidth, kHeight);
    rt.commit(rt.c.root, kWidth, kHeight);
    paint(rt, rt.c.root, kWidth, kHeight, kScale);
  }

  std::unique_ptr<text::System> sys;
  engine rt;
};

void BM_ReplaySpinner(benchmark::State& bench) {
  spinnerPage page;
  for (auto _ : bench) {
    page.rt.c.now += std::chrono::milliseconds(75);
    if (repaintParts(page.rt, kWidth, kHeight, kScale)) continue;
    // Every replay appends the spokes' mask records; once they outgrow the
    // slack the frame is painted whole, which the other benchmark measures.
    bench.PauseTiming();
    paint(page.rt, page.rt.c.root, kWidth, kHeight, kScale);
    bench.ResumeTiming();
  }
  bench.counters["ops"] = static_cast<double>(page.rt.scene.Ops.size());
}
BENCHMARK(BM_ReplaySpinner)->Unit(benchmark::kMicrosecond);

void BM_FullPaint(benchmark::State& bench) {
  spinnerPage page;
  for (auto _ : bench) paint(page.rt, page.rt.c.root, kWidth, kHeight, kScale);
  bench.counters["ops"] = static_cast<double>(page.rt.scene.Ops.size());
}
BENCHMARK(BM_FullPaint)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orvo::ui

int main(int argc, char** argv) {
  bench::RatioReporter reporter;
  reporter.AddRatio("replay of one spinner / full paint", "BM_ReplaySpinner", "BM_FullPaint");
  return bench::RunBenchmarks(argc, argv, reporter);
}
