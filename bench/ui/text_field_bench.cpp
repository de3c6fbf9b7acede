// A keystroke frame in a focused text field: the typed text queued as the
// window would queue it, then the frame that applies it (the build with the
// field's value step, layout and paint). A TextArea of 1 MB in 20,000
// paragraphs against one of 20 paragraphs shows whether the frame's cost
// grows with the text; a single-line field's keystroke frame against one
// plain shaping of its text shows what the field adds to shaping. Each
// keystroke types a character and the next one takes it back, so the text
// keeps its size. The test engine shapes, so the figures do not depend on
// the machine's fonts. Ratios are printed at the end.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "base/utf8.h"
#include "bench/support/ratio_reporter.h"
#include "bench/support/still_host.h"
#include "orvo/internal/text/system.h"
#include "orvo/internal/text/system_data.h"
#include "orvo/internal/text/testengine/test_engine.h"
#include "orvo/ui/api_gen.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/core/state.h"
#include "orvo/ui/host/host.h"
#include "orvo/ui/text/editor.h"

namespace orvo::ui {
namespace {

constexpr std::string_view kParagraph = "The quick brown fox jumps over the lazy dog again.";

// A window showing one focused field over value.
struct fieldWindow {
  fieldWindow(std::string text, bool multiline)
      : sys(text::detail::newSystem([] { return std::make_unique<text::testengine::Engine>(); })),
        value(std::move(text)) {
    rt = newRuntime(
        [this, multiline](context& c) {
          Context ctx = makeContext(&c);
          Element f = multiline ? TextArea(ctx, &value) : TextInput(ctx, &value);
          id = f.FontSize(14).Width(400).ID();
        },
        &windowHost);
    rt->text = sys.get();
    rt->runFrame();
    rt->focused = id;
    rt->runFrame();
    ed = rt->states.at(id)->editor.get();
    // The caret in the middle of the text.
    ed->editorSelection.caret = ed->editorSelection.anchor = ed->buf.n / 2;
    rt->runFrame();
  }
  ~fieldWindow() { rt.reset(); }

  void keystroke(uint32_t n) {
    editEvent ev;
    if (n % 2 == 0) {
      ev.kind = editEvent::textKind;
      base::AppendRune(ev.text, U'\u4e00' + n / 2 % 4096);
    } else {
      ev.kind = editEvent::keyKind;
      ev.key = platform::KeyBackspace;
    }
    ed->queue.push_back(std::move(ev));
    rt->changed();
    rt->runFrame();
  }

  std::unique_ptr<text::System> sys;
  ::bench::stillHost windowHost{{800, 600, 2}, ""};
  std::string value;
  std::unique_ptr<engine> rt;
  uint64_t id = 0;
  editor* ed = nullptr;
};

std::string paragraphs(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    if (i > 0) text += '\n';
    text += kParagraph;
  }
  return text;
}

void areaFrames(benchmark::State& state, int count) {
  fieldWindow w(paragraphs(count), /*multiline=*/true);
  uint32_t n = 0;
  for (auto _ : state) w.keystroke(n++);
  benchmark::DoNotOptimize(w.value.size());
}

void BM_AreaKeystrokeFrameLong(benchmark::State& state) { areaFrames(state, 20000); }
void BM_AreaKeystrokeFrameShort(benchmark::State& state) { areaFrames(state, 20); }

void BM_InputKeystrokeFrame(benchmark::State& state) {
  fieldWindow w(std::string(kParagraph), /*multiline=*/false);
  uint32_t n = 0;
  for (auto _ : state) w.keystroke(n++);
  benchmark::DoNotOptimize(w.value.size());
}

void BM_InputPlainShape(benchmark::State& state) {
  std::unique_ptr<text::System> sys =
      text::detail::newSystem([] { return std::make_unique<text::testengine::Engine>(); });
  text::Params p;
  p.Style.Size = 14;
  p.KeepSpaces = true;
  uint32_t n = 0;
  for (auto _ : state) {
    // A changing character, so that every shaping is new as a keystroke's is.
    p.Text = std::string(kParagraph);
    base::AppendRune(p.Text, U'\u4e00' + n++ % 4096);
    benchmark::DoNotOptimize(sys->Shape(p));
  }
}

BENCHMARK(BM_AreaKeystrokeFrameLong)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AreaKeystrokeFrameShort)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InputKeystrokeFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InputPlainShape)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orvo::ui

int main(int argc, char** argv) {
  bench::RatioReporter reporter;
  reporter.AddRatio("TextArea keystroke frame, 20,000 / 20 paragraphs", "BM_AreaKeystrokeFrameLong",
                    "BM_AreaKeystrokeFrameShort");
  reporter.AddRatio("TextInput keystroke frame / plain shaping", "BM_InputKeystrokeFrame",
                    "BM_InputPlainShape");
  return bench::RunBenchmarks(argc, argv, reporter);
}
