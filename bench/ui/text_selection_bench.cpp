// A steady frame of a 2,000-paragraph transcript made selectable as one
// container, with a selection running over all of it, against the same
// frame of the transcript not selectable: the per-frame price of scopes,
// collecting the texts and mirroring the selection into their editors. The
// test engine shapes, so the figures do not depend on the machine's fonts.
// The ratio is printed at the end.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/support/ratio_reporter.h"
#include "bench/support/still_host.h"
#include "orvo/internal/text/system.h"
#include "orvo/internal/text/system_data.h"
#include "orvo/internal/text/testengine/test_engine.h"
#include "orvo/ui/api_gen.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/host/host.h"
#include "orvo/ui/text/text_selection.h"

namespace orvo::ui {
namespace {

constexpr int kParagraphs = 2000;

struct transcriptWindow {
  explicit transcriptWindow(bool selectable)
      : sys(text::detail::newSystem([] { return std::make_unique<text::testengine::Engine>(); })) {
    for (int i = 0; i < kParagraphs; ++i)
      lines.push_back("Paragraph " + std::to_string(i) + " of the agent's long reply.");
    rt = newRuntime(
        [this, selectable](context& c) {
          Context ctx = makeContext(&c);
          Element scroller = Scroll(ctx).Height(600);
          scroller.Children([&] {
            Element col = Column(ctx).FontSize(14);
            if (selectable) col.Selectable();
            scope = col.ID();
            col.Children([&] {
              ids.clear();
              for (const std::string& line : lines) ids.push_back(Text(ctx, line).ID());
            });
          });
        },
        &windowHost);
    rt->text = sys.get();
    frame();
    if (selectable) {
      rt->textSel.scope = scope;
      rt->textSel.anchor = {ids.front(), 3};
      rt->textSel.caret = {ids.back(), 5};
      rt->focused = ids.front();
      frame();
    }
  }
  ~transcriptWindow() { rt.reset(); }
  void frame() {
    rt->changed();
    rt->runFrame();
  }

  std::unique_ptr<text::System> sys;
  ::bench::stillHost windowHost{{800, 600, 2}, ""};
  std::vector<std::string> lines;
  std::unique_ptr<engine> rt;
  std::vector<uint64_t> ids;
  uint64_t scope = 0;
};

void transcriptFrames(benchmark::State& state, bool selectable) {
  transcriptWindow w(selectable);
  for (auto _ : state) w.frame();
  if (selectable && selectedTexts(*w.rt, w.scope).size() != kParagraphs)
    state.SkipWithError("the selection did not cover the transcript");
}

void BM_SelectableTranscriptFrame(benchmark::State& state) { transcriptFrames(state, true); }
void BM_PlainTranscriptFrame(benchmark::State& state) { transcriptFrames(state, false); }

BENCHMARK(BM_SelectableTranscriptFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainTranscriptFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orvo::ui

int main(int argc, char** argv) {
  bench::RatioReporter reporter;
  reporter.AddRatio("2,000-paragraph transcript frame, selectable with a selection / plain",
                    "BM_SelectableTranscriptFrame", "BM_PlainTranscriptFrame");
  return bench::RunBenchmarks(argc, argv, reporter);
}
