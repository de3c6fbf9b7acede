// The markdown view over a 1 MB answer (9,351 blocks) in a window that
// shows 600 points of it; the test engine shapes, so the figures do not
// depend on the machine's fonts. Each timed frame builds, lays out and
// paints.
//  - FrameAfterAppend/<KB>: the frame after 100 bytes of words are appended
//    (every eighth append starts a new paragraph), the answer scrolled to
//    its top, at 256 KB, 1 MB and 4 MB: the work must follow what changed,
//    not the answer's length (the growth exponent is printed at the end).
//  - FrameAfterEdit: the frame after a change that is not an append, which
//    starts the view's caches over for the blocks it builds.
//  - ScrollByScreen/<KB>: the frame after the answer is scrolled by one
//    screen, at the same three sizes.
//  - <Shape>FrameAfterAppend, <Shape>ScrollByScreen, <Shape>Open against
//    <Shape>FullParse: the same over a 1 MB answer that is mostly one block:
//    one list of 12,000 items (List), the same items in a list inside the
//    only item of another (NestedList) or inside a quote (QuotedList), one
//    quote of paragraphs (Quote), one table (Table), and one whose second
//    half is 6,000 footnotes (Notes); each append is 100 bytes, every fourth
//    a new item, line, row or note.
//  - Open: the first frame of a view given the whole answer, against
//    FullParse, one parse of the answer with every block's inlines.
//  - CodeFrameAfterLineAppend against CodeFirstBuild: a 10,000-line open Go
//    block, the frame after one more line arrives against the block's first
//    build (every line tokenized; the chunks of 32 lines that show, the
//    first and the last drawn, the others left out at their height), and
//    CodeScrollByScreen, the frame after the closed block is scrolled by a
//    screen.
//  - TableOpenCoreText: TableOpen with the application's Core Text engine
//    (here over its stand-in and the machine's fonts) instead of the test
//    engine, and CodeTableOpenCoreText against CodeTableFullParse the same
//    for a table whose cells are inline code: which cells the engine's plain
//    advances spare from shaping (those of a font that neither kerns nor
//    joins printable ASCII, such as the code font).
// The window keeps a version of its answer, as a caller that streams one
// does, and bumps it with every change: a frame whose text has not changed
// (a scroll) need not compare the answer with the last frame's.
// Counters give, per frame, the blocks whose rich text was rebuilt, the text
// layouts made, the top-level blocks built and laid out, the items of long
// lists (quotes' blocks, tables' rows, notes) built, the heap allocations
// made, and the table cells and spans measured. The ratios and growth
// exponents are printed at the end.

#include <benchmark/benchmark.h>

#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "base/testing/allocation_count.h"
#include "bench/support/growth_exponent.h"
#include "bench/support/ratio_reporter.h"
#include "bench/support/still_host.h"
#include "orvo/internal/text/coretext/core_text.h"
#include "orvo/internal/text/system.h"
#include "orvo/internal/text/system_data.h"
#include "orvo/internal/text/testengine/test_engine.h"
#include "orvo/ui/api_gen.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/host/host.h"
#include "orvo/ui/markdown/parser/document.h"
#include "orvo/ui/markdown/state.h"
#include "orvo/ui/markdown/view.h"
#include "orvo/ui/scroll/scroll.h"

namespace orvo::markdown {
namespace {

constexpr size_t kAnswerBytes = 1 << 20;

// About `bytes` of answer: sections of paragraphs with runs of every kind,
// and a short list every tenth paragraph.
std::string answer(size_t bytes = kAnswerBytes) {
  std::string s;
  for (int i = 0; s.size() < bytes; i++) {
    if (i % 20 == 0) s += "## Section " + std::to_string(i / 20) + "\n\n";
    s += "Paragraph " + std::to_string(i) +
         " explains **one point** with `code`, a [link](https://example.com/" + std::to_string(i) +
         ") and *some emphasis* so that its runs are varied.\n\n";
    if (i % 10 == 5) s += "- first item\n- second item with `x`\n\n";
  }
  s += "The last paragraph keeps growing";
  return s;
}

// The n-th append to an answer of one kind: 100 bytes of words, every
// fourth starting with `fresh` (a new item, line, row or note) and the
// others growing the last one with `grows`.
std::string hundredBytes(int n, std::string_view fresh, std::string_view grows = " and grows") {
  std::string chunk(n % 4 == 3 ? fresh : grows);
  while (chunk.size() < 100) chunk += " word";
  chunk.resize(100, 'x');
  return chunk;
}

// About 1 MB of answer that is one list: a paragraph, then items of every
// kind of run, every fifth with a second paragraph.
std::string listAnswer() {
  std::string s = "The changes:\n\n";
  for (int i = 0; s.size() < kAnswerBytes; i++) {
    s += "- item " + std::to_string(i) +
         " touches **one file** with `code` and a [link](https://e.com/" + std::to_string(i) +
         ")\n";
    if (i % 5 == 4) s += "\n  More about item " + std::to_string(i) + ".\n\n";
  }
  return s + "- the last item grows";
}

// The same items in a list that is the only item's second block of a list
// of one.
std::string nestedListAnswer() {
  std::string s = "The plan:\n\n- The changes:\n\n";
  for (int i = 0; s.size() < kAnswerBytes; i++) {
    s += "  - item " + std::to_string(i) +
         " touches **one file** with `code` and a [link](https://e.com/" + std::to_string(i) +
         ")\n";
    if (i % 5 == 4) s += "\n    More about item " + std::to_string(i) + ".\n\n";
  }
  return s + "  - the last item grows";
}

// The same items in a list that is a quote's second block.
std::string quotedListAnswer() {
  std::string s = "The quote:\n\n> The changes:\n>\n";
  for (int i = 0; s.size() < kAnswerBytes; i++) {
    s += "> - item " + std::to_string(i) +
         " touches **one file** with `code` and a [link](https://e.com/" + std::to_string(i) +
         ")\n";
    if (i % 5 == 4) s += ">\n>   More about item " + std::to_string(i) + ".\n>\n";
  }
  return s + "> - the last item grows";
}

// About 1 MB of answer that is one quote of paragraphs with runs of every
// kind, a heading before every tenth.
std::string quoteAnswer() {
  std::string s = "The quote:\n\n";
  for (int i = 0; s.size() < kAnswerBytes; i++) {
    if (i % 10 == 9) s += "> ### Part " + std::to_string(i) + "\n>\n";
    s += "> Line " + std::to_string(i) +
         " quotes **one point** with `code` and a [link](https://e.com/" + std::to_string(i) +
         ")\n>\n";
  }
  return s + "> The last line grows";
}

// About 1 MB of answer that is one table of 4 columns.
std::string tableAnswer() {
  std::string s = "The table:\n\n| name | kind | note | link |\n|---|---|---|---|\n";
  for (int i = 0; s.size() < kAnswerBytes; i++) {
    s += "| row " + std::to_string(i) + " | **bold** | with `code` | [link](https://e.com/" +
         std::to_string(i) + ") |\n";
  }
  return s + "| the last row | grows";
}

// About 1 MB of answer that is one table of 4 columns of code, as an agent
// lists names, values and files.
std::string codeTableAnswer() {
  std::string s = "The names:\n\n| name | kind | value | file |\n|---|---|---|---|\n";
  for (int i = 0; s.size() < kAnswerBytes; i++) {
    s += "| `row_" + std::to_string(i) + "` | `uint32_t` | `0x" + std::to_string(i % 4096) +
         "` | `src/part_" + std::to_string(i % 97) + ".cpp` |\n";
  }
  return s + "| `the_last_row` | grows";
}

// About 1 MB of answer with 6,000 footnotes: paragraphs that reference
// them, then their definitions.
std::string notesAnswer() {
  std::string refs, defs;
  for (int i = 0; refs.size() + defs.size() < kAnswerBytes; i++) {
    refs += "Paragraph " + std::to_string(i) + " makes a claim[^n" + std::to_string(i) +
            "] with `code` and *some emphasis*.\n\n";
    defs += "[^n" + std::to_string(i) + "]: The note on claim " + std::to_string(i) +
            ", with a [source](https://e.com/" + std::to_string(i) + ").\n\n";
  }
  return refs + defs + "[^last]: The last note grows";
}

// A 1 MB answer that is mostly one block of one kind, and the 100-byte
// appends that grow its last part.
struct shape {
  const char* name;
  std::string (*text)();
  std::string (*append)(int n);
};

const shape kShapes[] = {
    {"List", listAnswer, [](int n) { return hundredBytes(n, "\n- another item arrives"); }},
    {"NestedList", nestedListAnswer,
     [](int n) { return hundredBytes(n, "\n  - another item arrives"); }},
    {"QuotedList", quotedListAnswer,
     [](int n) { return hundredBytes(n, "\n> - another item arrives"); }},
    {"Quote", quoteAnswer, [](int n) { return hundredBytes(n, "\n>\n> Another line arrives"); }},
    {"Table", tableAnswer, [](int n) { return hundredBytes(n, "\n| another | row | arrives"); }},
    {"Notes", notesAnswer,
     [](int n) { return hundredBytes(n, "\n\n[^x" + std::to_string(n) + "]: Another note"); }},
};

// A paragraph, then an open Go block of 10,000 lines.
std::string longCode() {
  std::string s = "a\n\n```go\n";
  for (int i = 0; i < 10000; i++) {
    s += i % 8 == 0 ? "// step " + std::to_string(i) + "\n"
                    : "\tif v := f(" + std::to_string(i) + ", \"x\"); v > 0 { return v }\n";
  }
  return s;
}

// Which text engine a window shapes with.
enum class engineKind : uint8_t { Test, CoreText };

std::unique_ptr<text::engine> makeEngine(engineKind kind) {
  switch (kind) {
    case engineKind::Test:
      return std::make_unique<text::testengine::Engine>();
    case engineKind::CoreText:
      break;
  }
  base::Result<std::unique_ptr<text::engine>> core = text::coretext::newEngine();
  if (!core) base::Fatal("markdown bench: no Core Text engine: " + core.error().Message());
  return std::move(*core);
}

struct answerWindow {
  explicit answerWindow(std::string text = answer(), engineKind kind = engineKind::Test)
      : sys(text::detail::newSystem([kind] { return makeEngine(kind); })) {
    source = std::move(text);
    rt = ui::newRuntime(
        [this](ui::context& c) {
          ui::Context ctx = ui::makeContext(&c);
          ui::Scroll(ctx).Height(600).TrackScroll(&scroll).Children(
              [&] { st = stateOf(View(ctx, source, version, &opts)); });
        },
        &windowHost);
    rt->text = sys.get();
    frame();
  }
  ~answerWindow() { rt.reset(); }
  void frame() {
    rt->changed();
    rt->runFrame();
  }

  std::unique_ptr<text::System> sys;
  ::bench::stillHost windowHost{{800, 600, 2}, ""};
  std::string source;
  uint64_t version = 1;  // bumped with every change to source
  Options opts;
  ui::ScrollState scroll;
  viewState* st = nullptr;
  std::unique_ptr<ui::engine> rt;
};

// What one kind of frame costs in work: blocks whose rich text was rebuilt,
// text layouts made, top-level blocks built and laid out, items of long
// lists (quotes' blocks, tables' rows, notes) built, heap allocations, and
// table cells and spans measured.
struct frameWork {
  explicit frameWork(answerWindow& w) : w(w) {}
  void frame() {
    const uint64_t b = w.st->builds, t = w.sys->LayoutsMade(), k = w.st->blocksBuilt,
                   l = w.st->blocksLaidOut, n = w.st->itemsBuilt, c = w.st->cellsMeasured,
                   m = w.st->spansMeasured;
    const long a = base::testing::Allocations();
    w.frame();
    allocs += static_cast<uint64_t>(base::testing::Allocations() - a);
    builds += w.st->builds - b;
    layouts += w.sys->LayoutsMade() - t;
    built += w.st->blocksBuilt - k;
    laidOut += w.st->blocksLaidOut - l;
    items += w.st->itemsBuilt - n;
    cells += w.st->cellsMeasured - c;
    spans += w.st->spansMeasured - m;
  }
  void report(benchmark::State& state) const {
    const auto frames = static_cast<double>(state.iterations());
    state.counters["blocks rebuilt per frame"] = static_cast<double>(builds) / frames;
    state.counters["text layouts per frame"] = static_cast<double>(layouts) / frames;
    state.counters["blocks built per frame"] = static_cast<double>(built) / frames;
    state.counters["blocks laid out per frame"] = static_cast<double>(laidOut) / frames;
    state.counters["items built per frame"] = static_cast<double>(items) / frames;
    state.counters["allocations per frame"] = static_cast<double>(allocs) / frames;
    state.counters["cells measured per frame"] = static_cast<double>(cells) / frames;
    state.counters["spans measured per frame"] = static_cast<double>(spans) / frames;
  }
  answerWindow& w;
  uint64_t builds = 0, layouts = 0, built = 0, laidOut = 0, items = 0, allocs = 0, cells = 0,
           spans = 0;
};

// The argument is the answer's size in KB.
void BM_FrameAfterAppend(benchmark::State& state) {
  answerWindow w(answer(static_cast<size_t>(state.range(0)) << 10));
  frameWork work(w);
  const std::string words = "and then some more words arrive from the agent, one chunk at a time, ";
  int n = 0;
  for (auto _ : state) {
    std::string chunk = n++ % 8 == 7 ? "\n\nNext " + words : words + "still ";
    chunk.resize(100, 'x');
    w.source += chunk;
    w.version++;
    work.frame();
  }
  work.report(state);
}

void BM_FrameAfterEdit(benchmark::State& state) {
  answerWindow w;
  frameWork work(w);
  for (auto _ : state) {
    w.source[3] = w.source[3] == '#' ? 'X' : '#';
    w.version++;
    work.frame();
  }
  work.report(state);
}

void BM_ScrollByScreen(benchmark::State& state) {
  answerWindow w(answer(static_cast<size_t>(state.range(0)) << 10));
  frameWork work(w);
  for (auto _ : state) {
    w.scroll.Y = w.scroll.Y + 600 > w.scroll.MaxY ? 0 : w.scroll.Y + 600;
    work.frame();
  }
  work.report(state);
}

// Over an answer of one shape: the frame after a 100-byte append (scrolled
// to the top, as for the mixed answer), the frame after a scroll by a
// screen, the first frame given the whole answer, and one full parse of it.
void shapeFrameAfterAppend(benchmark::State& state, const shape& sh) {
  answerWindow w(sh.text());
  frameWork work(w);
  int n = 0;
  for (auto _ : state) {
    w.source += sh.append(n++);
    w.version++;
    work.frame();
  }
  work.report(state);
}

void shapeScrollByScreen(benchmark::State& state, const shape& sh) {
  answerWindow w(sh.text());
  frameWork work(w);
  for (auto _ : state) {
    w.scroll.Y = w.scroll.Y + 600 > w.scroll.MaxY ? 0 : w.scroll.Y + 600;
    work.frame();
  }
  work.report(state);
}

void openFrame(benchmark::State& state, const std::string& text,
               engineKind kind = engineKind::Test) {
  answerWindow w("", kind);
  frameWork work(w);
  for (auto _ : state) {
    state.PauseTiming();
    w.source.clear();
    w.version++;
    w.frame();
    w.source = text;
    w.version++;
    state.ResumeTiming();
    work.frame();
  }
  work.report(state);
}

void fullParse(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    parser::Document d(63);
    if (!d.Set(text)) state.SkipWithError("the answer was refused");
    for (int i = 1; i < d.Len(); i++) benchmark::DoNotOptimize(d.Inlines(i).size());
  }
}

// The first frame of a view that is given the whole answer at once: its
// document starts empty and the answer arrives as one append.
void BM_Open(benchmark::State& state) { openFrame(state, answer()); }

void BM_FullParse(benchmark::State& state) { fullParse(state, answer()); }

uint64_t chunkBuilds(const viewState& st) {
  uint64_t n = 0;
  for (const auto& [start, cs] : st.codes) {
    for (const codeChunk& c : cs.chunks) n += c.builds;
  }
  return n;
}

// What the frames of a code benchmark did: lines tokenized, chunks whose
// spans were built, and chunks whose elements were built.
struct codeWork {
  uint64_t lines = 0, chunks = 0, drawn = 0;
};

void codeCounters(benchmark::State& state, const codeWork& work) {
  const auto frames = static_cast<double>(state.iterations());
  state.counters["lines tokenized per frame"] = static_cast<double>(work.lines) / frames;
  state.counters["chunks built per frame"] = static_cast<double>(work.chunks) / frames;
  state.counters["chunks drawn per frame"] = static_cast<double>(work.drawn) / frames;
}

void BM_CodeFrameAfterLineAppend(benchmark::State& state) {
  answerWindow w(longCode());
  codeWork work;
  for (auto _ : state) {
    w.source += "\tv++\n";
    w.version++;
    const uint64_t linesBefore = w.st->codeLines, chunksBefore = chunkBuilds(*w.st),
                   drawnBefore = w.st->codeChunksBuilt;
    w.frame();
    work.lines += w.st->codeLines - linesBefore;
    work.chunks += chunkBuilds(*w.st) - chunksBefore;
    work.drawn += w.st->codeChunksBuilt - drawnBefore;
  }
  codeCounters(state, work);
}

// A change before the block that is not an append: the view starts over
// and builds the block as in its first frame.
void BM_CodeFirstBuild(benchmark::State& state) {
  answerWindow w(longCode());
  codeWork work;
  for (auto _ : state) {
    w.source[0] = w.source[0] == 'a' ? 'b' : 'a';
    w.version++;
    const uint64_t linesBefore = w.st->codeLines, drawnBefore = w.st->codeChunksBuilt;
    w.frame();
    work.lines += w.st->codeLines - linesBefore;
    work.chunks += chunkBuilds(*w.st);
    work.drawn += w.st->codeChunksBuilt - drawnBefore;
  }
  codeCounters(state, work);
}

// The closed block scrolled by a screen each frame, from its top to its
// end and round again: the chunks that come into view are drawn.
void BM_CodeScrollByScreen(benchmark::State& state) {
  answerWindow w(longCode() + "```\n");
  codeWork work;
  for (auto _ : state) {
    w.scroll.Y = w.scroll.Y + 600 > w.scroll.MaxY ? 0 : w.scroll.Y + 600;
    const uint64_t chunksBefore = chunkBuilds(*w.st), drawnBefore = w.st->codeChunksBuilt;
    w.frame();
    work.chunks += chunkBuilds(*w.st) - chunksBefore;
    work.drawn += w.st->codeChunksBuilt - drawnBefore;
  }
  codeCounters(state, work);
}

// 256 KB, 1 MB and 4 MB: the growth exponents are printed at the end.
BENCHMARK(BM_FrameAfterAppend)->Arg(256)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameAfterEdit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollByScreen)->Arg(256)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CodeFrameAfterLineAppend)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CodeFirstBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CodeScrollByScreen)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvo::markdown

int main(int argc, char** argv) {
  using orvo::markdown::kShapes;
  using orvo::markdown::shape;
  for (const shape& sh : kShapes) {
    const std::string name = sh.name;
    benchmark::RegisterBenchmark(
        ("BM_" + name + "FrameAfterAppend").c_str(),
        [&sh](benchmark::State& state) { orvo::markdown::shapeFrameAfterAppend(state, sh); })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(
        ("BM_" + name + "ScrollByScreen").c_str(),
        [&sh](benchmark::State& state) { orvo::markdown::shapeScrollByScreen(state, sh); })
        ->Unit(benchmark::kMillisecond);
    const std::string text = sh.text();
    benchmark::RegisterBenchmark(("BM_" + name + "Open").c_str(), [text](benchmark::State& state) {
      orvo::markdown::openFrame(state, text);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(
        ("BM_" + name + "FullParse").c_str(),
        [text](benchmark::State& state) { orvo::markdown::fullParse(state, text); })
        ->Unit(benchmark::kMillisecond);
  }
  const std::string table = orvo::markdown::tableAnswer();
  benchmark::RegisterBenchmark("BM_TableOpenCoreText", [table](benchmark::State& state) {
    orvo::markdown::openFrame(state, table, orvo::markdown::engineKind::CoreText);
  })->Unit(benchmark::kMillisecond);
  const std::string codeTable = orvo::markdown::codeTableAnswer();
  benchmark::RegisterBenchmark("BM_CodeTableOpenCoreText", [codeTable](benchmark::State& state) {
    orvo::markdown::openFrame(state, codeTable, orvo::markdown::engineKind::CoreText);
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_CodeTableFullParse", [codeTable](benchmark::State& state) {
    orvo::markdown::fullParse(state, codeTable);
  })->Unit(benchmark::kMillisecond);
  bench::RatioReporter reporter;
  reporter.AddRatio("1 MB answer frame, after a 100-byte append / after an edit",
                    "BM_FrameAfterAppend/1024", "BM_FrameAfterEdit");
  reporter.AddRatio("1 MB answer, frame scrolled by a screen / one full parse",
                    "BM_ScrollByScreen/1024", "BM_FullParse");
  reporter.AddRatio("1 MB answer, first frame / one full parse", "BM_Open", "BM_FullParse");
  for (const shape& sh : kShapes) {
    const std::string name = sh.name;
    reporter.AddRatio("1 MB answer of one " + name + ", first frame / one full parse",
                      "BM_" + name + "Open", "BM_" + name + "FullParse");
  }
  reporter.AddRatio("1 MB answer of one Table, first frame with Core Text / one full parse",
                    "BM_TableOpenCoreText", "BM_TableFullParse");
  reporter.AddRatio("1 MB answer of one table of code, first frame with Core Text / one full parse",
                    "BM_CodeTableOpenCoreText", "BM_CodeTableFullParse");
  reporter.AddRatio("10,000-line open code block frame, after one line more / first build",
                    "BM_CodeFrameAfterLineAppend", "BM_CodeFirstBuild");
  reporter.AddRatio("10,000-line code block frame, scrolled by a screen / first build",
                    "BM_CodeScrollByScreen", "BM_CodeFirstBuild");
  // How a frame's cost grows with the answer, from 256 KB to 4 MB: 0 when
  // it does not grow at all, 1 when it grows with the answer.
  reporter.AddSummary([](const bench::RatioReporter::Times& t, std::ostream& out) {
    for (const char* name : {"BM_FrameAfterAppend", "BM_ScrollByScreen"}) {
      const auto small = t.find(std::string(name) + "/256");
      const auto large = t.find(std::string(name) + "/4096");
      if (small == t.end() || large == t.end()) continue;
      out << name << " growth exponent, 256 KB to 4 MB: "
          << bench::GrowthExponent(small->second, large->second, 256, 4096) << "\n";
    }
  });
  return bench::RunBenchmarks(argc, argv, reporter);
}
