// One keystroke into a text area: the text typed into a paragraph in view
// (the edit and its undo record, the height tree, the one paragraph shaped
// again, and placing the viewport), then a Backspace so that the text stays
// the same size. A 1 MB text of 20,000 paragraphs against the same keystroke
// into 20 paragraphs: the ratio shows whether a keystroke's cost grows with
// the text. Both buffer modes: a plain string, and a snapshot of a shared
// TextBuffer. The test engine shapes, so the figures do not depend on the
// machine's fonts. Ratios are printed at the end.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "base/utf8.h"
#include "bench/support/ratio_reporter.h"
#include "orvo/internal/text/system.h"
#include "orvo/internal/text/system_data.h"
#include "orvo/internal/text/testengine/test_engine.h"
#include "orvo/ui/text/editor.h"
#include "orvo/ui/textbuf/text_buffer.h"

namespace orvo::ui {
namespace {

// About 50 bytes a paragraph, wrapping to two lines at the area's width.
constexpr std::string_view kParagraph = "The quick brown fox jumps over the lazy dog again.";

struct areaText {
  areaText(int paragraphs, bool shared)
      : sys(text::detail::newSystem([] { return std::make_unique<text::testengine::Engine>(); })) {
    std::string text;
    for (int i = 0; i < paragraphs; ++i) {
      text += kParagraph;
      text += '\n';
    }
    ed.multiline = true;
    if (shared) {
      document = std::make_shared<TextBuffer>();
      document->Set(text);
      ed.document = document;
      ed.loadBuffer(document->Snapshot());
    } else {
      ed.setText(text);
    }
    ed.area = std::make_unique<area>(*sys);
    params.Style.Size = 14;
    params.Width = 200;
    // The caret in the middle of the text, scrolled into view.
    int p = paragraphs / 2;
    ed.move(ed.buf.start(p) + 10, false);
    lay();
  }
  void lay() { ed.area->layout(ed, params, 400, 4, 4, scrollY); }

  std::unique_ptr<text::System> sys;
  std::shared_ptr<TextBuffer> document;
  editor ed;
  text::Params params;
  double scrollY = 0;
};

void keystrokes(benchmark::State& state, int paragraphs, bool shared) {
  areaText t(paragraphs, shared);
  int caret = t.ed.editorSelection.caret;
  uint32_t typed = 0;
  std::string text;
  for (auto _ : state) {
    // Two ideographs that change every time, so that the text system's
    // layout cache never holds the typed paragraph and it is shaped anew.
    text.clear();
    base::AppendRune(text, U'\u4e00' + typed % 4096);
    base::AppendRune(text, U'\u4e00' + typed / 4096 % 4096);
    typed++;
    t.ed.insert(text);
    t.lay();
    t.ed.deleteRange(caret, caret + 2);
    t.lay();
  }
  benchmark::DoNotOptimize(t.ed.buf.n);
}

void BM_KeystrokeLong(benchmark::State& state) { keystrokes(state, 20000, false); }
void BM_KeystrokeShort(benchmark::State& state) { keystrokes(state, 20, false); }
void BM_KeystrokeLongShared(benchmark::State& state) { keystrokes(state, 20000, true); }
void BM_KeystrokeShortShared(benchmark::State& state) { keystrokes(state, 20, true); }

BENCHMARK(BM_KeystrokeLong);
BENCHMARK(BM_KeystrokeShort);
BENCHMARK(BM_KeystrokeLongShared);
BENCHMARK(BM_KeystrokeShortShared);

}  // namespace
}  // namespace orvo::ui

int main(int argc, char** argv) {
  bench::RatioReporter reporter;
  reporter.AddRatio("keystroke, 20,000 / 20 paragraphs (string)", "BM_KeystrokeLong",
                    "BM_KeystrokeShort");
  reporter.AddRatio("keystroke, 20,000 / 20 paragraphs (shared buffer)", "BM_KeystrokeLongShared",
                    "BM_KeystrokeShortShared");
  return bench::RunBenchmarks(argc, argv, reporter);
}
