// A cached subtree against the same subtree painted flat. The subtree is a
// panel of 500 fill ops (250 rounded cards, each with a background and a
// shadow). One iteration is one unchanged frame: the paint pass into the
// display list and the software renderer drawing it. With Cache the paint
// pass still paints the subtree into its layer and compares it with the
// last frame's, but the renderer only composites the kept rendering; flat,
// the renderer draws all 500 ops. Both are printed as ratios to the flat
// frame, the paint pass alone as well, measured in the same run.

#include <benchmark/benchmark.h>

#include <memory>

#include "bench/support/ratio_reporter.h"
#include "orvo/internal/raster/image.h"
#include "orvo/internal/raster/renderer.h"
#include "orvo/internal/text/system.h"
#include "orvo/internal/text/system_data.h"
#include "orvo/internal/text/testengine/test_engine.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/layout/layout.h"
#include "orvo/ui/layout/placement.h"
#include "orvo/ui/paint/paint.h"
#include "orvo/ui/paint/transform.h"

namespace orvo::ui {
namespace {

constexpr float kWidth = 800;
constexpr float kHeight = 600;
constexpr float kScale = 2;
constexpr int kCards = 250;  // a background and a shadow each: 500 ops

struct layerEngine {
  explicit layerEngine(bool cached) {
    rt.text = sys.get();
    installPlacement(rt.hooks);
    rt.steps.transformAt = transformAt;
    rt.frame++;
    rt.c.reset(base::TimePoint{}, kWidth, kHeight);
    rt.c.root->Background(RGBA(255, 255, 255, 255));
    node* panel = rt.c.newElement(Kind::kBox)->Row()->Wrap()->Width(760)->Gap(4)->Padding({8});
    if (cached) panel->Cache();
    rt.c.Children(panel, [&] {
      for (int i = 0; i < kCards; i++) {
        node* card = rt.c.newElement(Kind::kBox)->Size(40, 24)->Radius({6});
        card->Background(RGBA(static_cast<uint8_t>(i), 120, 200, 255));
        card->Shadow(0, 1, 2, 0, RGBA(0, 0, 0, 40));
      }
    });
    layoutTree(*rt.c.root, kWidth, kHeight);
    rt.commit(rt.c.root, kWidth, kHeight);
    img = raster::NewImage(static_cast<int>(kWidth * kScale), static_cast<int>(kHeight * kScale));
  }

  void paintOnly() {
    rt.text->BeginFrame();
    paint(rt, rt.c.root, kWidth, kHeight, kScale);
    rt.text->EndFrame();
  }

  void frame() {
    paintOnly();
    raster::Render(&img, rt.scene);
  }

  std::unique_ptr<text::System> sys =
      text::detail::newSystem([] { return std::make_unique<text::testengine::Engine>(); });
  engine rt;
  raster::Image img;
};

void run(benchmark::State& bench, bool cached, bool render) {
  layerEngine le(cached);
  le.frame();  // the first frame renders the layer; later ones are unchanged
  le.frame();
  std::shared_ptr<scene::Image> kept;
  for (const scene::Op& op : le.rt.scene.Ops)
    if (op.Image != nullptr) kept = op.Image;
  uint64_t version = kept != nullptr ? kept->Version() : 0;
  for (auto _ : bench) {
    if (render) {
      le.frame();
    } else {
      le.paintOnly();
    }
    benchmark::DoNotOptimize(le.rt.scene.Ops.data());
  }
  bench.counters["window_ops"] = static_cast<double>(le.rt.scene.Ops.size());
  // Unchanged frames must not re-render the kept layer.
  if (kept != nullptr && kept->Version() != version) bench.SkipWithError("the layer re-rendered");
}

void BM_FlatFrame(benchmark::State& bench) { run(bench, /*cached=*/false, /*render=*/true); }
void BM_CachedFrame(benchmark::State& bench) { run(bench, /*cached=*/true, /*render=*/true); }
void BM_FlatPaint(benchmark::State& bench) { run(bench, /*cached=*/false, /*render=*/false); }
void BM_CachedPaint(benchmark::State& bench) { run(bench, /*cached=*/true, /*render=*/false); }
BENCHMARK(BM_FlatFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CachedFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FlatPaint)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CachedPaint)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orvo::ui

int main(int argc, char** argv) {
  bench::RatioReporter reporter;
  reporter.AddRatio("unchanged frame, cached 500-op subtree / painted flat", "BM_CachedFrame",
                    "BM_FlatFrame");
  reporter.AddRatio("paint pass alone, cached / flat", "BM_CachedPaint", "BM_FlatPaint");
  return bench::RunBenchmarks(argc, argv, reporter);
}
