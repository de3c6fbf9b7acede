// Markdown parser benchmarks:
//  - Hostile/<pattern>: inputs built to provoke quadratic behaviour, parsed
//    (blocks and every inline) at 100 KB and at 200 KB in one document; the
//    "ratio" counter is the fastest of six runs at 200 KB over the fastest at
//    100 KB, about 2 when parsing is linear.
//  - Throughput/parse: a 10 MB synthetic agent answer parsed with all inlines
//    in a new document, in bytes per second; Throughput/reparse the same in
//    one long-lived document (MB_per_s counts the parse alone); next to
//    Throughput/scan, a plain byte scan of the same text.
//  - Streaming/append: the same answer appended in 64-byte chunks while
//    streaming, as the markdown view feeds it.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "orvo/ui/markdown/parser/document.h"
#include "orvo/ui/markdown/parser/synthetic_test_support.h"

namespace {

using orvo::markdown::parser::Document;
using orvo::markdown::parser::Extensions;

constexpr Extensions kAll = 0x7F;
constexpr size_t kHostileSize = 100 * 1024;

std::string repeatTo(std::string_view unit, size_t size) {
  std::string out;
  out.reserve(size + unit.size());
  while (out.size() < size) out += unit;
  out.resize(size);
  return out;
}

// Backtick runs of lengths 1, 2, 3, ... each once, so none closes another.
std::string unmatchedBackticks(size_t size) {
  std::string out = "x";
  for (size_t run = 1; out.size() < size; run++) out += std::string(run, '`') + "a";
  out.resize(size);
  return out;
}

std::string hostile(int pattern, size_t size) {
  switch (pattern) {
    case 0:
      return repeatTo("$", size);
    case 1:
      return repeatTo("[", size);
    case 2:
      return unmatchedBackticks(size);
    case 3:
      return repeatTo("<!--", size);
    case 4:
      return repeatTo("*a", size);
    case 5:
      return repeatTo(std::string(150, '>') + " x\n", size);
    case 6:
      return repeatTo("[a](<b", size);
    default:
      return repeatTo("a_ ", size);
  }
}

// Parses text and every inline; returns the number of inlines.
size_t parseAll(std::string_view text) {
  Document d(kAll);
  (void)d.Set(text);
  size_t inlines = 0;
  for (int i = 0; i < d.Len(); i++) inlines += d.Inlines(i).size();
  return inlines;
}

// Parses text in doc again from nothing, as a view re-fed with a new message
// does, and returns the seconds it took; the document keeps its storage.
double secondsFor(Document& doc, std::string_view text) {
  (void)doc.Set("");
  auto start = std::chrono::steady_clock::now();
  (void)doc.Set(text);
  size_t inlines = 0;
  for (int i = 0; i < doc.Len(); i++) inlines += doc.Inlines(i).size();
  benchmark::DoNotOptimize(inlines);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Hostile(benchmark::State& state) {
  int pattern = static_cast<int>(state.range(0));
  std::string small = hostile(pattern, kHostileSize);
  std::string large = hostile(pattern, 2 * kHostileSize);
  // The fastest of several runs of each size in one document: the first run
  // of a size mostly measures fresh memory being mapped in (page faults are
  // costly on a virtual machine), the fastest the parse itself.
  constexpr int kRuns = 6;
  double t1 = 1e9;
  double t2 = 1e9;
  for (auto _ : state) {
    Document doc(kAll);
    for (int run = 0; run < kRuns; run++) t1 = std::min(t1, secondsFor(doc, small));
    for (int run = 0; run < kRuns; run++) t2 = std::min(t2, secondsFor(doc, large));
  }
  state.counters["ms_100KB"] = 1000 * t1;
  state.counters["ms_200KB"] = 1000 * t2;
  state.counters["ratio"] = t2 / t1;
}
BENCHMARK(Hostile)
    ->ArgName(
        "pattern")  // 0 "$", 1 "[", 2 backticks, 3 "<!--", 4 "*a", 5 150 ">", 6 "[a](<b", 7 "a_ "
    ->DenseRange(0, 7)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

const std::string& answer() {
  static const std::string* text =
      new std::string(orvo::markdown::parser::testing::SyntheticAnswer(10 << 20, 1));
  return *text;
}

void ThroughputParse(benchmark::State& state) {
  const std::string& text = answer();
  for (auto _ : state) benchmark::DoNotOptimize(parseAll(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(ThroughputParse)->Name("Throughput/parse")->Unit(benchmark::kMillisecond);

// The same parse in one long-lived document, whose storage is already mapped in.
void ThroughputReparse(benchmark::State& state) {
  const std::string& text = answer();
  Document doc(kAll);
  double seconds = 0;
  for (auto _ : state) seconds += secondsFor(doc, text);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["MB_per_s"] =
      static_cast<double>(state.iterations() * text.size()) / seconds / 1e6;
}
BENCHMARK(ThroughputReparse)->Name("Throughput/reparse")->Unit(benchmark::kMillisecond);

void ThroughputScan(benchmark::State& state) {
  const std::string& text = answer();
  for (auto _ : state) {
    size_t lines = 0;
    for (char c : text) lines += c == '\n';
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(ThroughputScan)->Name("Throughput/scan")->Unit(benchmark::kMillisecond);

void StreamingAppend(benchmark::State& state) {
  std::string text = answer().substr(0, 1 << 20);
  for (auto _ : state) {
    Document d(kAll & ~Extensions{0x40});
    d.SetStreaming(true);
    for (size_t at = 0; at < text.size(); at += 64) {
      (void)d.Append(std::string_view(text).substr(at, 64));
      // The view asks for the tail block's inlines every frame.
      for (int i = d.Len() - 1; i > 0 && i >= d.Len() - 3; i--)
        benchmark::DoNotOptimize(d.Inlines(i).size());
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(StreamingAppend)->Name("Streaming/append")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
