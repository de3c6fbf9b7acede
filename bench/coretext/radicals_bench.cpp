// One RadicalIdeographs call for every code point of the radical blocks
// (U+2E80 to U+2FDF) in the CJK test font, which draws some radicals with a
// glyph of their own and so makes the call look up both ideograph ranges.
// Beside it, plain FreeType character-map look-ups of the same 27,584 code
// points of those ranges in the same face, measured in the same run, so that
// noisy machines still give a stable ratio: what the call costs above the
// glyph look-ups it cannot avoid.
//
//   build/bench/coretext/radicals_bench

#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench/support/ratio_reporter.h"
#include "orvo/internal/darwin/backend/system/radicals.h"
#include "standin/coretext/face.h"

namespace {

constexpr const char* kNoto = "NotoSansCJKjp-Regular";

void BM_RadicalIdeographs(benchmark::State& state) {
  std::vector<char32_t> radicals;
  for (char32_t r = 0x2E80; r <= 0x2FDF; r++) radicals.push_back(r);
  size_t matched = 0;
  for (auto _ : state) {
    auto answer = orvo::darwin::backend::RadicalIdeographs(kNoto, radicals);
    if (!answer) {
      state.SkipWithError("the CJK test font is not installed (tools/setup installs it)");
      return;
    }
    matched = answer->size();
    benchmark::DoNotOptimize(answer);
  }
  state.counters["matched"] = static_cast<double>(matched);
}
BENCHMARK(BM_RadicalIdeographs)->Unit(benchmark::kMillisecond);

void BM_PlainFreeTypeLookups(benchmark::State& state) {
  std::shared_ptr<standin::coretext::Face> pinned = standin::coretext::PostScriptFace(kNoto);
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  if (pinned == nullptr || FT_Init_FreeType(&library) != 0 ||
      FT_New_Face(library, pinned->path.c_str(), pinned->index, &face) != 0) {
    if (library != nullptr) FT_Done_FreeType(library);
    state.SkipWithError("the CJK test font is not installed (tools/setup installs it)");
    return;
  }
  std::vector<FT_ULong> codes;
  for (FT_ULong c = 0x4E00; c <= 0x9FFF; c++) codes.push_back(c);
  for (FT_ULong c = 0x3400; c <= 0x4DBF; c++) codes.push_back(c);
  for (auto _ : state) {
    std::uint64_t sum = 0;
    for (FT_ULong c : codes) sum += FT_Get_Char_Index(face, c);
    benchmark::DoNotOptimize(sum);
  }
  state.counters["code points"] = static_cast<double>(codes.size());
  FT_Done_Face(face);
  FT_Done_FreeType(library);
}
BENCHMARK(BM_PlainFreeTypeLookups)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  bench::RatioReporter reporter;
  reporter.AddRatio("RadicalIdeographs / plain FreeType look-ups", "BM_RadicalIdeographs",
                    "BM_PlainFreeTypeLookups");
  return bench::RunBenchmarks(argc, argv, reporter);
}
