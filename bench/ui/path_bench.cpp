// Path painting against the vector rasteriser it runs on. Filling a circle
// 2000 pixels across through the painter is measured twice: the first frame,
// which flattens, keys, tiles and rasterises the masks into the atlas, and a
// later frame, which finds every mask in the atlas. Both are printed as
// multiples of the rasteriser's raw fill of the same polygon into one 2001 x
// 2001 mask, measured in the same run.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/support/ratio_reporter.h"
#include "orvo/internal/scene/scene.h"
#include "orvo/internal/text/system.h"
#include "orvo/internal/text/system_data.h"
#include "orvo/internal/text/testengine/test_engine.h"
#include "orvo/internal/vec/rasterizer.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/paint/paint.h"
#include "orvo/ui/shapes/path.h"

namespace orvo::ui {
namespace {

constexpr float kRadius = 1000;

Path circle() {
  Path p;
  p.Circle(kRadius, kRadius, kRadius);
  return p;
}

std::unique_ptr<text::System> newText() {
  return text::detail::newSystem([] { return std::make_unique<text::testengine::Engine>(); });
}

// Paints the circle as a frame does, making room in the atlas and painting
// again when it filled up.
void paintCircle(engine& rt, scene::Scene& s, const Path& path) {
  rt.text->BeginFrame();
  for (int paints = 1;; ++paints) {
    s.Ops.clear();
    s.Glyphs.clear();
    Painter p(&rt, s, 1);
    p.clip = {0, 0, 2 * kRadius + 10, 2 * kRadius + 10};
    p.FillPath(path, Color{0, 0, 0, 255});
    if (!rt.text->Full() || paints == 3) break;
    rt.text->MakeRoom();
  }
  rt.text->EndFrame();
  ++rt.paints;
}

void BM_RasterFill(benchmark::State& bench) {
  flatPath fp;
  circle().flatten(fp, 1);
  vec::Rasterizer r;
  int side = static_cast<int>(2 * kRadius) + 1;
  std::vector<uint8_t> pix(static_cast<size_t>(side) * side);
  for (auto _ : bench) {
    r.Reset(side, side);
    r.MoveTo(fp.pts[0].X, fp.pts[0].Y);
    for (size_t i = 1; i < fp.pts.size(); ++i) r.LineTo(fp.pts[i].X, fp.pts[i].Y);
    r.ClosePath();
    r.Mask(pix, side);
    benchmark::DoNotOptimize(pix.data());
  }
}
BENCHMARK(BM_RasterFill)->Unit(benchmark::kMillisecond);

void BM_FillPathFirstFrame(benchmark::State& bench) {
  Path path = circle();
  scene::Scene s;
  for (auto _ : bench) {
    bench.PauseTiming();
    std::unique_ptr<text::System> sys = newText();
    engine rt;
    rt.text = sys.get();
    bench.ResumeTiming();
    paintCircle(rt, s, path);
    benchmark::DoNotOptimize(s.Glyphs.data());
    bench.PauseTiming();
    rt.text = nullptr;
    rt.paths.reset();
    sys.reset();
    bench.ResumeTiming();
  }
}
BENCHMARK(BM_FillPathFirstFrame)->Unit(benchmark::kMillisecond);

void BM_FillPathCached(benchmark::State& bench) {
  Path path = circle();
  scene::Scene s;
  std::unique_ptr<text::System> sys = newText();
  engine rt;
  rt.text = sys.get();
  paintCircle(rt, s, path);
  paintCircle(rt, s, path);
  for (auto _ : bench) {
    paintCircle(rt, s, path);
    benchmark::DoNotOptimize(s.Glyphs.data());
  }
  if (s.Glyphs.empty()) bench.SkipWithError("the circle drew nothing");
  rt.text = nullptr;
}
BENCHMARK(BM_FillPathCached)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvo::ui

int main(int argc, char** argv) {
  bench::RatioReporter reporter;
  reporter.AddRatio("2000-px circle, first frame / raw rasteriser fill", "BM_FillPathFirstFrame",
                    "BM_RasterFill");
  reporter.AddRatio("2000-px circle, cached frame / raw rasteriser fill", "BM_FillPathCached",
                    "BM_RasterFill");
  return bench::RunBenchmarks(argc, argv, reporter);
}
