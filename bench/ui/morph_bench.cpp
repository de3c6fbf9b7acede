// The pairing of a text morph at its two bounds: 256 old glyphs against 256
// new clusters (the largest longest-common-subsequence table, 65,536
// cells) and 1,024 against 1,024 (1,048,576 nearest-position comparisons,
// the largest texts that still pair), each against one plain pass over the
// same cluster arrays (every rune of both texts compared once). The texts
// repeat a few letters so that most comparisons find the same text. One
// iteration is one pairing, as made once per change of a text.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/support/ratio_reporter.h"
#include "orvo/internal/text/layout.h"
#include "orvo/ui/motion/text_morph.h"

namespace orvo::ui {
namespace {

// A one-line layout of n clusters of one rune each, letters from pattern.
std::shared_ptr<const text::Layout> lineOf(int n, const std::string& pattern) {
  auto l = std::make_shared<text::Layout>();
  text::Line line;
  for (int i = 0; i < n; i++) {
    l->Runes.push_back(static_cast<char32_t>(pattern[i % pattern.size()]));
    text::Glyph g;
    g.ID = static_cast<uint32_t>(l->Runes.back());
    g.Size = 14;
    g.X = 7.0f * static_cast<float>(i);
    g.Cluster = i;
    g.Runes = 1;
    line.Glyphs.push_back(g);
  }
  line.End = n;
  l->Lines.push_back(std::move(line));
  return l;
}

void pairing(benchmark::State& bench, int n) {
  auto old = lineOf(n, "abcab");
  auto cur = lineOf(n, "bacba");
  morphPairs P;
  glyphsOf(*old, nullptr, P.from, 0, 0, Color{0, 0, 0, 255});
  for (auto _ : bench) {
    pair(P, cur);
    benchmark::DoNotOptimize(P.pairs.data());
  }
  bench.counters["combinations"] = static_cast<double>(n) * n;
}

void plainPass(benchmark::State& bench, int n) {
  auto old = lineOf(n, "abcab");
  auto cur = lineOf(n, "bacba");
  morphPairs P;
  glyphsOf(*old, nullptr, P.from, 0, 0, Color{0, 0, 0, 255});
  std::vector<morphCluster> clusters;
  std::vector<int32_t> index;
  clustersOf(*cur, clusters, index);
  for (auto _ : bench) {
    int same = 0;
    for (size_t i = 0; i < clusters.size(); i++) {
      const morphGlyph& g = P.from[i];
      same += g.first && g.runes[0] == cur->Runes[clusters[i].at];
    }
    benchmark::DoNotOptimize(same);
  }
}

void BM_PairTable(benchmark::State& bench) { pairing(bench, 256); }
BENCHMARK(BM_PairTable)->Unit(benchmark::kMicrosecond);
void BM_PlainPass256(benchmark::State& bench) { plainPass(bench, 256); }
BENCHMARK(BM_PlainPass256)->Unit(benchmark::kMicrosecond);
void BM_PairNearest(benchmark::State& bench) { pairing(bench, 1024); }
BENCHMARK(BM_PairNearest)->Unit(benchmark::kMicrosecond);
void BM_PlainPass1024(benchmark::State& bench) { plainPass(bench, 1024); }
BENCHMARK(BM_PlainPass1024)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orvo::ui

int main(int argc, char** argv) {
  bench::RatioReporter reporter;
  reporter.AddRatio("pairing 256 x 256 (table) / one pass over the clusters", "BM_PairTable",
                    "BM_PlainPass256");
  reporter.AddRatio("pairing 1,024 x 1,024 (nearest) / one pass over the clusters",
                    "BM_PairNearest", "BM_PlainPass1024");
  return bench::RunBenchmarks(argc, argv, reporter);
}
