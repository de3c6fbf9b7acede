// Benchmarks of the coverage rasterizer (fill rate of a large disc and of
// many small text-like paths) and of SVG icons (parse, draw, both). Each
// figure is also printed as a ratio to a baseline measured in the same run:
// clearing a 1024 x 1024 RGBA buffer with memset, so that noisy machines
// still give comparable numbers.

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/support/ratio_reporter.h"
#include "orvo/internal/svg/doc.h"
#include "orvo/internal/vec/rasterizer.h"

namespace {

constexpr int kSide = 1024;

void BM_Baseline_Memset1024Square(benchmark::State& state) {
  std::vector<uint8_t> buffer(kSide * kSide * 4);
  for (auto _ : state) {
    std::memset(buffer.data(), static_cast<int>(state.iterations() & 0xFF), buffer.size());
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_Baseline_Memset1024Square);

// A circle of radius r at (cx, cy) as four cubics.
void disc(orvo::vec::Rasterizer& z, float cx, float cy, float r) {
  const float k = 0.5522847498f * r;
  z.MoveTo(cx + r, cy);
  z.CubeTo(cx + r, cy + k, cx + k, cy + r, cx, cy + r);
  z.CubeTo(cx - k, cy + r, cx - r, cy + k, cx - r, cy);
  z.CubeTo(cx - r, cy - k, cx - k, cy - r, cx, cy - r);
  z.CubeTo(cx + k, cy - r, cx + r, cy - k, cx + r, cy);
  z.ClosePath();
}

void BM_RasterizeDisc1024(benchmark::State& state) {
  orvo::vec::Rasterizer z;
  std::vector<uint8_t> mask(kSide * kSide);
  for (auto _ : state) {
    z.Reset(kSide, kSide);
    disc(z, 512, 512, 500);
    z.Mask(mask, kSide);
    benchmark::DoNotOptimize(mask.data());
  }
  state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_RasterizeDisc1024);

// About one line of text: 80 glyph-sized paths of 14 x 18 pixels, each with
// an outer and an inner contour of lines and quadratic curves, each filled
// into its own small mask as the renderer does.
void BM_RasterizeTextLikePaths(benchmark::State& state) {
  orvo::vec::Rasterizer z;
  std::vector<uint8_t> mask(16 * 20);
  constexpr int kGlyphs = 80;
  for (auto _ : state) {
    for (int g = 0; g < kGlyphs; ++g) {
      float dx = 0.37f * static_cast<float>(g % 3);
      z.Reset(16, 20);
      z.MoveTo(1 + dx, 19);
      z.LineTo(7 + dx, 1);
      z.QuadTo(8 + dx, 0.5f, 9 + dx, 1);
      z.LineTo(15 + dx, 19);
      z.LineTo(12 + dx, 19);
      z.QuadTo(10.5f + dx, 14, 8 + dx, 14);
      z.QuadTo(5.5f + dx, 14, 4 + dx, 19);
      z.ClosePath();
      z.MoveTo(6 + dx, 11);
      z.LineTo(10 + dx, 11);
      z.LineTo(8 + dx, 5);
      z.ClosePath();
      z.Mask(mask, 16);
      benchmark::DoNotOptimize(mask.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * kGlyphs * 16 * 20);
}
BENCHMARK(BM_RasterizeTextLikePaths);

const char* kIcon =
    "<svg xmlns='http://www.w3.org/2000/svg' width='24' height='24' viewBox='0 0 24 24' "
    "fill='none' "
    "stroke='currentColor' stroke-width='2' stroke-linecap='round' stroke-linejoin='round'>"
    "<path d='M21 15a2 2 0 0 1-2 2H7l-4 4V5a2 2 0 0 1 2-2h14a2 2 0 0 1 2 2z'/>"
    "<circle cx='9' cy='10' r='1' fill='currentColor'/><circle cx='15' cy='10' r='1' "
    "fill='currentColor'/>"
    "</svg>";

void BM_ParseIcon24(benchmark::State& state) {
  for (auto _ : state) {
    base::Result<orvo::svg::Doc> doc = orvo::svg::Parse(kIcon);
    benchmark::DoNotOptimize(doc);
  }
}
BENCHMARK(BM_ParseIcon24);

void BM_DrawIcon24(benchmark::State& state) {
  base::Result<orvo::svg::Doc> doc = orvo::svg::Parse(kIcon);
  std::vector<uint8_t> pix(24 * 24 * 4);
  for (auto _ : state) {
    std::memset(pix.data(), 0, pix.size());
    doc->Draw({pix, 24 * 4, 0, 0, 24, 24}, {0, 0, 0, 255}, orvo::svg::Stretch::kNo);
    benchmark::DoNotOptimize(pix.data());
  }
}
BENCHMARK(BM_DrawIcon24);

void BM_ParseAndDrawIcon24(benchmark::State& state) {
  std::vector<uint8_t> pix(24 * 24 * 4);
  for (auto _ : state) {
    std::memset(pix.data(), 0, pix.size());
    base::Result<orvo::svg::Doc> doc = orvo::svg::Parse(kIcon);
    doc->Draw({pix, 24 * 4, 0, 0, 24, 24}, {0, 0, 0, 255}, orvo::svg::Stretch::kNo);
    benchmark::DoNotOptimize(pix.data());
  }
}
BENCHMARK(BM_ParseAndDrawIcon24);

}  // namespace

int main(int argc, char** argv) {
  bench::RatioReporter reporter;
  reporter.AddAllRelativeTo("Time relative to clearing a 1024x1024 RGBA buffer:",
                            "BM_Baseline_Memset1024Square");
  return bench::RunBenchmarks(argc, argv, reporter);
}
