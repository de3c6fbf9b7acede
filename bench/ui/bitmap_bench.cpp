// Halving a 4096 x 4096 bitmap (64 MiB of RGBA) into its 2048 x 2048 level,
// as the level chain does for a picture drawn at half its size or less,
// printed as a multiple of a plain memcpy of the same 64 MiB measured in the
// same run.

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "bench/support/ratio_reporter.h"
#include "orvo/internal/scene/image.h"
#include "orvo/ui/pictures/bitmap.h"

namespace orvo::ui {
namespace {

constexpr int kSide = 4096;
constexpr size_t kBytes = size_t{kSide} * kSide * 4;

std::vector<uint8_t> noise() {
  std::vector<uint8_t> pix(kBytes);
  uint32_t state = 12345;
  for (uint8_t& b : pix) {
    state = state * 1664525u + 1013904223u;
    b = static_cast<uint8_t>(state >> 24);
  }
  return pix;
}

void BM_Memcpy(benchmark::State& bench) {
  std::vector<uint8_t> from = noise();
  std::vector<uint8_t> to(kBytes);
  for (auto _ : bench) {
    std::memcpy(to.data(), from.data(), kBytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);

void BM_HalveInto(benchmark::State& bench) {
  std::shared_ptr<scene::Image> src = scene::NewImageRGBA(kSide, kSide, noise());
  std::shared_ptr<scene::Image> dst = halve(*src);
  for (auto _ : bench) {
    halveInto(*dst, *src);
    benchmark::DoNotOptimize(dst->Pix.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_HalveInto)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvo::ui

int main(int argc, char** argv) {
  bench::RatioReporter reporter;
  reporter.AddRatio("halving a 4096x4096 bitmap / memcpy of its pixels", "BM_HalveInto",
                    "BM_Memcpy");
  return bench::RunBenchmarks(argc, argv, reporter);
}
