// A frame of the markdown view after 100 bytes are appended to a 1 MB
// answer, against a frame after a change of the same text that is not an
// append (which rebuilds every block's rich text): what the per-block cache
// and the incremental parse save while an answer streams in. Both frames
// lay out the whole answer; the test engine shapes, so the figures do not
// depend on the machine's fonts. The ratio is printed at the end.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/support/ratio_reporter.h"
#include "orvo/internal/text/system.h"
#include "orvo/internal/text/system_data.h"
#include "orvo/internal/text/testengine/test_engine.h"
#include "orvo/ui/api_gen.h"
#include "orvo/ui/host.h"
#include "orvo/ui/markdown/state.h"
#include "orvo/ui/markdown/view.h"
#include "orvo/ui/runtime.h"

namespace orvo::markdown {
namespace {

constexpr size_t kAnswerBytes = 1 << 20;

class viewBenchHost : public ui::host {
 public:
  ui::surfaceSize size() override { return {800, 600, 2}; }
  ui::TitleBar titleBar() override { return {}; }
  bool vibrancy() override { return false; }
  void present(const scene::Scene&) override {}
  void setMaximizeButton(ui::Rect) override {}
  void cancelDataDrag() override {}
  void setCursor(platform::Cursor) override {}
  void requestFrame() override {}
  void afterTimer(base::TimePoint) override {}
  void repaintTimer(base::TimePoint) override {}
  bool isDark() override { return false; }
  std::string locale() override { return {}; }
  platform::Preferences preferences() override { return {}; }
  void invalidate() override {}
};

std::string answer() {
  std::string s;
  for (int i = 0; s.size() < kAnswerBytes; i++) {
    if (i % 20 == 0) s += "## Section " + std::to_string(i / 20) + "\n\n";
    s += "Paragraph " + std::to_string(i) +
         " explains **one point** with `code`, a [link](https://example.com/" + std::to_string(i) +
         ") and *some emphasis* so that its runs are varied.\n\n";
    if (i % 10 == 5) s += "- first item\n- second item with `x`\n\n";
  }
  s += "The last paragraph keeps growing";
  return s;
}

struct answerWindow {
  answerWindow()
      : sys(text::detail::newSystem([] { return std::make_unique<text::testengine::Engine>(); })) {
    source = answer();
    rt = ui::newRuntime(
        [this](ui::context& c) {
          ui::Context ctx = ui::makeContext(&c);
          ui::Scroll(ctx).Height(600).Children([&] { st = stateOf(View(ctx, source, &opts)); });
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
  viewBenchHost windowHost;
  std::string source;
  Options opts;
  viewState* st = nullptr;
  std::unique_ptr<ui::engine> rt;
};

void BM_FrameAfterAppend(benchmark::State& state) {
  answerWindow w;
  const std::string chunk(100, 'a');
  uint64_t builds = 0;
  for (auto _ : state) {
    w.source += chunk;
    const uint64_t before = w.st->builds;
    w.frame();
    builds += w.st->builds - before;
  }
  state.counters["blocks rebuilt per frame"] =
      static_cast<double>(builds) / static_cast<double>(state.iterations());
}

void BM_FrameAfterEdit(benchmark::State& state) {
  answerWindow w;
  uint64_t builds = 0;
  for (auto _ : state) {
    w.source[3] = w.source[3] == '#' ? 'X' : '#';
    const uint64_t before = w.st->builds;
    w.frame();
    builds += w.st->builds - before;
  }
  state.counters["blocks rebuilt per frame"] =
      static_cast<double>(builds) / static_cast<double>(state.iterations());
}

BENCHMARK(BM_FrameAfterAppend)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameAfterEdit)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orvo::markdown

int main(int argc, char** argv) {
  bench::RatioReporter reporter;
  reporter.AddRatio("1 MB answer frame, after a 100-byte append / after an edit",
                    "BM_FrameAfterAppend", "BM_FrameAfterEdit");
  return bench::RunBenchmarks(argc, argv, reporter);
}
