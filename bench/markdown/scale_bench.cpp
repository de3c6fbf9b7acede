// How the markdown parser's cost grows with its input:
//  - Growth/<family>: each hostile or heavy family (nested brackets, nested
//    quotes, unclosed emphasis, backtick runs, many labels, many footnotes,
//    wide and long tables, deep lists) parsed with every inline and rendered
//    as HTML at 1x, 4x and 16x a base size (processor time of the fastest of
//    five runs); prints the growth exponent (1 when linear) and x16_over_x1,
//    which must stay within 20.
//  - Stream/<shape>/<asked>: a long open list or table streamed by 8-byte
//    appends, the view asking after each for the last blocks' inlines (or
//    every block's); prints the milliseconds per append at the end for 1x,
//    4x and 16x the rows and the exponent of that cost (0 when an append
//    costs the same however long the block already is).
//  - Stream/paragraph/<asked>: one long paragraph (50, 100 and 200 KB)
//    streamed from nothing in 16-byte chunks, the view asking for its
//    inlines after each (0) or the HTML consumer for the HTML (1); prints
//    the milliseconds per chunk over the last 1 KB, the seconds of the whole
//    stream, their exponents (the target is the last chunk at most 0.1 ms at
//    200 KB and the whole stream at most 1.1) and the whole stream as a
//    multiple of one full parse of the final text, measured in the same run.
//  - Footnotes/<shape>: 25,000, 100,000 and 400,000 footnotes, each
//    referenced, with the references before or after the definitions
//    (parse with every inline and HTML); prints the exponent (at most 1.1).
//  - Memory/table: the peak heap bytes per table cell while a table is parsed
//    (blocks alone, and with every cell's inlines).

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <new>
#include <string>

#include "bench/support/growth_exponent.h"
#include "orvo/ui/markdown/parser/document.h"

namespace {

// Heap bytes in use and their peak, for Memory/table.
std::atomic<size_t> gInUse{0};
std::atomic<size_t> gPeak{0};

void* counted(size_t n) {
  void* p = std::malloc(n == 0 ? 1 : n);
  if (p == nullptr) throw std::bad_alloc();
  size_t now = gInUse.fetch_add(malloc_usable_size(p)) + malloc_usable_size(p);
  size_t peak = gPeak.load();
  while (now > peak && !gPeak.compare_exchange_weak(peak, now)) {
  }
  return p;
}

void uncounted(void* p) {
  if (p == nullptr) return;
  gInUse.fetch_sub(malloc_usable_size(p));
  std::free(p);
}

// The allocator moves its threshold for serving large blocks from fresh
// pages as blocks are freed, so whether a size is timed on pages already
// mapped or on fresh ones (each first touch a page fault, costly on a virtual
// machine) depended on unrelated allocation sizes: many_labels at 16x took
// 36 to 49 ms or 102 to 135 ms from one build to the next with the same
// parse. Fixed thresholds make every size below 32 MB reuse its pages after
// the first run. Blocks above it are still served from fresh pages, as a
// user's process would be: a document written again keeps its HTML text,
// so that the only such block left at 400,000 footnotes is the inline list
// of the paragraph that references them all.
const bool gFixedThresholds = [] {
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  return true;
}();

}  // namespace

void* operator new(size_t n) { return counted(n); }
void* operator new[](size_t n) { return counted(n); }
void operator delete(void* p) noexcept { uncounted(p); }
void operator delete[](void* p) noexcept { uncounted(p); }
void operator delete(void* p, size_t) noexcept { uncounted(p); }
void operator delete[](void* p, size_t) noexcept { uncounted(p); }

namespace {

using orvo::markdown::parser::Document;
using orvo::markdown::parser::Extensions;
namespace md = orvo::markdown::parser;

constexpr Extensions kGfm =
    md::ExtTables | md::ExtTaskItems | md::ExtStrikethrough | md::ExtAutolinks | md::ExtFootnotes;
// The thread's processor time: the machine is shared, and time spent
// waiting for a processor is nobody's cost.
double cpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

std::string repeatTo(std::string_view unit, size_t size) {
  std::string out;
  out.reserve(size + unit.size());
  while (out.size() < size) out += unit;
  return out;
}

// The families; n scales each one's size (1, 4 or 16 times a base).
std::string family(int kind, size_t n) {
  std::string out;
  switch (kind) {
    case 0:  // nested brackets
      return std::string(16384 * n, '[') + "a" + std::string(16384 * n, ']') + "(b)";
    case 1:  // nested quotes, 100 deep on every line
      return repeatTo(std::string(100, '>') + " quoted text\n", 65536 * n);
    case 2:  // unclosed emphasis of every kind
      return repeatTo("*a **b _c __d ~e ", 65536 * n);
    case 3:  // backtick runs of lengths 1, 2, 3, ..., none closing another
      for (size_t run = 1; out.size() < 65536 * n; run++) out += std::string(run, '`') + "a";
      return out;
    case 4:  // 5,000 n distinct labels in one paragraph, half of them defined
      for (size_t k = 0; k < 5000 * n; k++) out += "[l" + std::to_string(k) + "] ";
      out += "\n\n";
      for (size_t k = 0; k < 5000 * n; k += 2) out += "[l" + std::to_string(k) + "]: /u\n";
      return out;
    case 5:  // 5,000 n distinct footnotes referenced from one paragraph
      for (size_t k = 0; k < 5000 * n; k++) out += "[^n" + std::to_string(k) + "] ";
      out += "\n\n";
      for (size_t k = 0; k < 5000 * n; k++) out += "[^n" + std::to_string(k) + "]: note\n";
      return out;
    case 6: {  // a wide table: 512 n columns, 8 rows
      std::string row = repeatTo("| *c* ", 6 * 512 * n) + "|\n";
      return row + repeatTo("|---", 4 * 512 * n) + "|\n" + repeatTo(row, row.size() * 8);
    }
    case 7:  // a long table: 4 columns, 2,000 n rows
      out = "| a | b | c | d |\n|---|---|---|---|\n";
      for (size_t k = 0; k < 2000 * n; k++)
        out += "| " + std::to_string(k) + " | *b* | `c` | [d](/u) |\n";
      return out;
    default:  // deep lists: items nested 1 to 60 deep, again and again
      for (size_t k = 0; out.size() < 65536 * n; k++)
        out += std::string(2 * (k % 60), ' ') + "- item\n";
      return out;
  }
}

constexpr const char* kFamilies[] = {"nested_brackets", "nested_quotes", "unclosed_emphasis",
                                     "backtick_runs",   "many_labels",   "many_footnotes",
                                     "wide_table",      "long_table",    "deep_lists"};

// Parses text again from nothing in d, which keeps its storage, and renders
// it; the seconds it took.
double secondsToRender(Document& d, const std::string& text) {
  (void)d.Set("");
  double start = cpuSeconds();
  (void)d.Set(text);
  benchmark::DoNotOptimize(d.HTML().size());
  return cpuSeconds() - start;
}

void report(benchmark::State& state, const double t[3]) {
  state.counters["ms_1x"] = 1000 * t[0];
  state.counters["ms_4x"] = 1000 * t[1];
  state.counters["ms_16x"] = 1000 * t[2];
  state.counters["exponent"] = bench::GrowthExponent(t[0], t[2], 1, 16);
}

void Growth(benchmark::State& state) {
  int kind = static_cast<int>(state.range(0));
  state.SetLabel(kFamilies[kind]);
  double t[3] = {1e9, 1e9, 1e9};
  for (auto _ : state) {
    // One untimed run at the largest size first, so that every size is timed
    // in a heap that has held it: the allocator serves large blocks from
    // fresh pages until a free raises its threshold for them, and without
    // this the first family in a process timed its small sizes on fresh
    // pages (many_labels at 1x: 3.5 to 4.7 ms, 1.3 to 1.5 ms run later).
    {
      Document warm(kGfm);
      secondsToRender(warm, family(kind, 16));
    }
    for (int s = 0; s < 3; s++) {
      std::string text = family(kind, size_t{1} << (2 * s));
      // The fastest of five in one document: the first run of a size
      // mostly measures fresh memory being mapped in (page faults are costly
      // on a virtual machine), the fastest the parse itself.
      Document d(kGfm);
      for (int run = 0; run < 5; run++) t[s] = std::min(t[s], secondsToRender(d, text));
    }
  }
  report(state, t);
  state.counters["x16_over_x1"] = t[2] / t[0];
  state.counters["linear"] = t[2] <= 20 * t[0] ? 1 : 0;
}
BENCHMARK(Growth)->DenseRange(0, 8)->Iterations(1)->Unit(benchmark::kMillisecond);

// Seconds per 8-byte append over the last 1 KB of text, after the rest was
// set at once. After each append the view asks for the inlines of the last
// three blocks (what a view scrolled to the end shows), or of every block
// (a view that lays out the whole answer).
double secondsPerAppendAtEnd(const std::string& text, bool everyBlock) {
  Document d(kGfm);
  d.SetStreaming(true);
  size_t head = text.size() - 1024;
  (void)d.Set(std::string_view(text).substr(0, head));
  for (int i = 0; i < d.Len(); i++) benchmark::DoNotOptimize(d.Inlines(i).size());
  int appends = 0;
  double start = cpuSeconds();
  for (size_t at = head; at < text.size(); at += 8) {
    (void)d.Append(std::string_view(text).substr(at, 8));
    for (int i = everyBlock ? 1 : std::max(1, d.Len() - 3); i < d.Len(); i++)
      benchmark::DoNotOptimize(d.Inlines(i).size());
    appends++;
  }
  return (cpuSeconds() - start) / appends;
}

std::string streamed(bool table, size_t rows) {
  std::string out = table ? "| a | b | c | d |\n|---|---|---|---|\n" : "";
  for (size_t k = 0; k < rows; k++) {
    out += table ? "| " + std::to_string(k) + " | *b* | `c` | d |\n"
                 : "- item " + std::to_string(k) + " with *some* text\n";
  }
  return out;
}

void Stream(benchmark::State& state) {
  bool table = state.range(0) == 1;
  bool everyBlock = state.range(1) == 1;
  size_t rows = table ? 500 : 1000;  // 16x: 8,000 rows, 16,000 items
  state.SetLabel(std::string(table ? "table 500/2000/8000 rows" : "list 1000/4000/16000 items") +
                 (everyBlock ? ", every block asked" : ", last 3 blocks asked"));
  double t[3] = {};
  for (auto _ : state) {
    for (int s = 0; s < 3; s++)
      t[s] = secondsPerAppendAtEnd(streamed(table, rows << (2 * s)), everyBlock);
  }
  report(state, t);
}
BENCHMARK(Stream)->ArgsProduct({{0, 1}, {0, 1}})->Iterations(1)->Unit(benchmark::kMillisecond);

// A paragraph of about size bytes: lines of plain words with closed
// emphasis, code and links, as a long answer writes them.
std::string longParagraph(size_t size) {
  std::string out;
  out.reserve(size + 64);
  for (size_t k = 0; out.size() < size; k++) {
    out += "line " + std::to_string(k) + " has *some* words, `code` and a [link](/u" +
           std::to_string(k % 7) + ") in it\n";
  }
  return out;
}

struct streamCost {
  double lastChunk = 0;  // seconds per chunk over the last 1 KB
  double whole = 0;      // seconds for the whole stream
  double parse = 0;      // seconds for one full parse of the final text
};

// With html, the HTML consumer follows the stream rather than the view:
// the document's HTML is asked for after each chunk.
streamCost streamParagraph(const std::string& text, bool html) {
  streamCost cost;
  Document d(kGfm);
  d.SetStreaming(true);
  size_t tailFrom = text.size() - 1024;
  int tailChunks = 0;
  double start = cpuSeconds();
  double tailStart = 0;
  for (size_t at = 0; at < text.size(); at += 16) {
    if (at >= tailFrom && tailChunks++ == 0) tailStart = cpuSeconds();
    (void)d.Append(std::string_view(text).substr(at, 16));
    if (html) {
      benchmark::DoNotOptimize(d.HTML().size());
    } else {
      benchmark::DoNotOptimize(d.Inlines(d.Len() - 1).size());
    }
  }
  double end = cpuSeconds();
  cost.whole = end - start;
  cost.lastChunk = (end - tailStart) / tailChunks;
  // The fastest of three, as the stream had its heap warm.
  cost.parse = 1e9;
  for (int run = 0; run < 3; run++) {
    Document one(kGfm);
    double t = cpuSeconds();
    (void)one.Set(text);
    if (html) {
      benchmark::DoNotOptimize(one.HTML().size());
    } else {
      benchmark::DoNotOptimize(one.Inlines(one.Len() - 1).size());
    }
    cost.parse = std::min(cost.parse, cpuSeconds() - t);
  }
  return cost;
}

void StreamParagraph(benchmark::State& state) {
  const bool html = state.range(0) == 1;
  state.SetLabel(std::string("one paragraph, 50/100/200 KB in 16-byte chunks") +
                 (html ? ", HTML after each" : ", its inlines after each"));
  streamCost c[3];
  for (auto _ : state) {
    // One untimed stream first, so that the smallest size is not the one
    // timed on a heap still growing.
    streamParagraph(longParagraph(size_t{50 * 1024}), html);
    for (int s = 0; s < 3; s++) c[s] = streamParagraph(longParagraph(size_t{50 * 1024} << s), html);
  }
  for (int s = 0; s < 3; s++) {
    std::string size = std::to_string(50 << s) + "k";
    state.counters["last_chunk_ms_" + size] = 1000 * c[s].lastChunk;
    state.counters["whole_s_" + size] = c[s].whole;
  }
  state.counters["parse_ms_200k"] = 1000 * c[2].parse;
  state.counters["whole_over_parse_200k"] = c[2].whole / c[2].parse;
  state.counters["last_chunk_exponent"] =
      bench::GrowthExponent(c[0].lastChunk, c[2].lastChunk, 1, 4);
  state.counters["exponent"] = bench::GrowthExponent(c[0].whole, c[2].whole, 1, 4);
}
BENCHMARK(StreamParagraph)
    ->Name("Stream/paragraph")
    ->DenseRange(0, 1)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// n footnotes, each referenced once from a line of a paragraph, the
// references before the definitions or after them.
std::string footnotes(size_t n, bool refsFirst) {
  std::string refs;
  std::string defs;
  for (size_t k = 0; k < n; k++) {
    refs += "a claim[^n" + std::to_string(k) + "] to back\n";
    defs += "[^n" + std::to_string(k) + "]: the note on it\n";
  }
  return refsFirst ? refs + "\n" + defs : defs + "\n" + refs;
}

void Footnotes(benchmark::State& state) {
  bool refsFirst = state.range(0) == 0;
  state.SetLabel(refsFirst ? "references first, 25k/100k/400k notes"
                           : "definitions first, 25k/100k/400k notes");
  double t[3] = {1e9, 1e9, 1e9};
  for (auto _ : state) {
    for (int s = 0; s < 3; s++) {
      std::string text = footnotes(size_t{25000} << (2 * s), refsFirst);
      // The fastest of three in one document, as Growth does.
      Document d(kGfm);
      for (int run = 0; run < 3; run++) t[s] = std::min(t[s], secondsToRender(d, text));
    }
  }
  report(state, t);
}
BENCHMARK(Footnotes)->DenseRange(0, 1)->Iterations(1)->Unit(benchmark::kMillisecond);

void MemoryTable(benchmark::State& state) {
  std::string text = "| a | b | c | d |\n|---|---|---|---|\n";
  size_t cells = 4;
  while (text.size() < 960 * 1024) {
    text += "| 1 | 2 | 3 | 4 |\n";
    cells += 4;
  }
  size_t blocksPeak = 0;
  size_t peak = 0;
  for (auto _ : state) {
    size_t base = gInUse.load();
    gPeak.store(base);
    {
      Document d(kGfm);
      (void)d.Set(text);
      blocksPeak = gPeak.load() - base;
      for (int i = 0; i < d.Len(); i++) benchmark::DoNotOptimize(d.Inlines(i).size());
    }
    peak = gPeak.load() - base;
  }
  state.counters["cells"] = static_cast<double>(cells);
  state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
  // Blocks alone, then with every cell's inlines.
  state.counters["block_bytes_per_cell"] =
      static_cast<double>(blocksPeak) / static_cast<double>(cells);
  state.counters["bytes_per_cell"] = static_cast<double>(peak) / static_cast<double>(cells);
}
BENCHMARK(MemoryTable)->Name("Memory/table")->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
