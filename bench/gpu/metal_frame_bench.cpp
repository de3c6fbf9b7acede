// One frame of the Metal renderer over the stand-in's recording device
// (prepare, build and encode of a whole frame of the typical window,
// window_scene.h) against the software renderer's whole frame of the same
// scene, on one worker: both run on the benchmark's thread, whose processor
// time is the CPU column. Run pinned to one core (taskset -c N) and repeat;
// the printed ratio is of wall times measured in the same run.

#include <benchmark/benchmark.h>

#include <memory>

#include "bench/gpu/window_scene.h"
#include "bench/support/ratio_reporter.h"
#include "orvo/internal/darwin/objc.h"
#include "orvo/internal/gpu/metal/metal.h"
#include "orvo/internal/raster/renderer.h"
#include "standin/metal/metal.h"

namespace orvo::gpu {
namespace {

using benchdata::WindowScene;

// The record grows with every call; it is emptied outside the timing this
// often.
constexpr int kFramesPerRecord = 50;

void BM_MetalFrame(benchmark::State& state) {
  standin::metal::Install();
  darwin::load();
  standin::metal::UseRecordingDevice({});
  darwin::detail::PoolScope scope;
  darwin::Id host = darwin::send(darwin::classNamed("CALayer"), "new");
  base::Result<std::unique_ptr<metal::Renderer>> made = metal::Renderer::New(host);
  if (!made) {
    state.SkipWithError(made.error().Message().c_str());
    return;
  }
  metal::Renderer& r = **made;
  const scene::Scene& s = WindowScene();
  // The first frames make the pipelines, the layer's drawables and the
  // textures; the worker's specialised pipelines are built meanwhile.
  for (int i = 0; i < 8; i++) {
    r.Invalidate();
    if (base::Error err = r.Render(s)) {
      state.SkipWithError(err.Message().c_str());
      return;
    }
  }
  int frames = 0;
  for (auto _ : state) {
    r.Invalidate();
    base::Error err = r.Render(s);
    benchmark::DoNotOptimize(err);
    if (++frames % kFramesPerRecord == 0) {
      state.PauseTiming();
      standin::metal::ResetRecording();
      state.ResumeTiming();
    }
  }
  state.counters["ops"] = static_cast<double>(s.Ops.size());
  made->reset();
  darwin::release(host);
  standin::metal::UseNoDevice();
}
BENCHMARK(BM_MetalFrame)->Unit(benchmark::kMicrosecond);

void BM_SoftwareFrame(benchmark::State& state) {
  raster::Renderer r;
  r.SetWorkers(1);
  const scene::Scene& s = WindowScene();
  r.Render(s);
  for (auto _ : state) {
    r.Invalidate();
    benchmark::DoNotOptimize(r.Render(s).data());
  }
  state.counters["ops"] = static_cast<double>(s.Ops.size());
}
BENCHMARK(BM_SoftwareFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orvo::gpu

int main(int argc, char** argv) {
  bench::RatioReporter reporter;
  reporter.AddRatio("Metal frame / software frame", "BM_MetalFrame", "BM_SoftwareFrame");
  return bench::RunBenchmarks(argc, argv, reporter);
}
