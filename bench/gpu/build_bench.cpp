// The GPU instance builder on a typical window (window_scene.h). Build runs with
// the Metal host's options; its time per op and its ratio to copying the
// instances it produced (measured in the same run) are printed.

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/gpu/window_scene.h"
#include "bench/support/ratio_reporter.h"
#include "orvo/internal/gpu/builder.h"

namespace orvo::gpu {
namespace {

using benchdata::WindowScene;

void hostOptions(Builder& b) {
  b.Classes = true;
  b.Opaque = true;
  b.ClipSkip = true;
  b.SplitCorners();
}

uint64_t noTexture(scene::Image&) { return 0; }

void BM_Build(benchmark::State& state) {
  const scene::Scene& s = WindowScene();
  Builder b;
  hostOptions(b);
  b.Build(s, noTexture);
  for (auto _ : state) {
    b.Build(s, noTexture);
    benchmark::DoNotOptimize(b.Instances.data());
  }
  state.counters["ops"] = static_cast<double>(s.Ops.size());
  state.counters["instances"] = static_cast<double>(b.Instances.size());
  state.counters["batches"] = static_cast<double>(b.Batches.size());
  state.counters["per_op"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * static_cast<double>(s.Ops.size()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Build)->Unit(benchmark::kMicrosecond);

// Copying the instances one Build of the scene produces: the least a frame
// costs to hand its instances to the GPU.
void BM_CopyInstances(benchmark::State& state) {
  Builder b;
  hostOptions(b);
  b.Build(WindowScene(), noTexture);
  std::vector<Instance> copy(b.Instances.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), b.Instances.data(), b.Instances.size() * sizeof(Instance));
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  state.counters["bytes"] = static_cast<double>(b.Instances.size() * sizeof(Instance));
}
BENCHMARK(BM_CopyInstances)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orvo::gpu

int main(int argc, char** argv) {
  bench::RatioReporter reporter;
  reporter.AddRatio("build / copying its instances", "BM_Build", "BM_CopyInstances");
  return bench::RunBenchmarks(argc, argv, reporter);
}
