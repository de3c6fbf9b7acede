// One frame of 200 shared widgets (outline buttons, fields, tags, dots and
// icon buttons, 40 of each, in rows of five) built, laid out, committed and
// painted, next to the same tree made of bare boxes and texts with the same
// sizes, measured in the same run. The ratio is what the widgets' styling
// costs over the elements they are made of. Text runs on the deterministic
// test engine so the figures do not depend on the installed fonts.
//
//   build/bench/shell/shell_widgets_bench

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <string>

#include "apps/mac/views/icons.h"
#include "apps/mac/views/palette.h"
#include "apps/mac/widgets/widgets.h"
#include "bench/support/ratio_reporter.h"
#include "bench/support/still_host.h"
#include "orvo/internal/text/system.h"
#include "orvo/internal/text/system_data.h"
#include "orvo/internal/text/testengine/test_engine.h"
#include "orvo/ui/api_gen.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/host/host.h"

namespace {

namespace ui = orvo::ui;
using kuvo::mac::palette;

constexpr int kRows = 40;  // five widgets a row: 200

std::array<std::string, kRows> fields;

void sharedWidgets(const ui::Context& ctx) {
  palette p = kuvo::mac::colors(ctx);
  ui::Column(ctx).Gap(8).Padding({16}).Children([&] {
    for (int r = 0; r < kRows; r++) {
      ui::Row(ctx).Gap(8).Children([&] {
        kuvo::mac::outlineButton(ctx, "Cancel");
        kuvo::mac::fieldInput(ctx, &fields[r], "Name").Width(160);
        kuvo::mac::tag(ctx, "beta");
        kuvo::mac::dot(ctx, 8, p.online);
        kuvo::mac::iconButton(ctx, kuvo::mac::icons().gear, "Settings");
      });
    }
  });
}

// The same tree, sizes and colours from bare boxes and texts.
void bareElements(const ui::Context& ctx) {
  palette p = kuvo::mac::colors(ctx);
  ui::Column(ctx).Gap(8).Padding({16}).Children([&] {
    for (int r = 0; r < kRows; r++) {
      ui::Row(ctx).Gap(8).Children([&] {
        ui::Box(ctx).Padding({6, 14}).Radius({6}).Border(1, p.buttonLine).Children([&] {
          ui::Text(ctx, "Cancel").FontSize(13.5f).TextColor(p.ink);
        });
        ui::Box(ctx).Width(160).Padding({6, 10}).Radius({6}).Background(p.card).Border(
            1, p.buttonLine);
        ui::Text(ctx, "beta").FontSize(11).Padding({1, 6}).Radius({5}).Background(p.card2);
        ui::Box(ctx).Size(8, 8).Radius({4}).Background(p.online);
        ui::Box(ctx).Padding({6}).Radius({6}).Children(
            [&] { ui::Box(ctx).Size(16, 16).Background(p.ink2); });
      });
    }
  });
}

// An engine over the test text engine whose view is the given tree.
struct widgetEngine {
  explicit widgetEngine(void (*view)(const ui::Context&)) {
    rt = ui::newRuntime([view](ui::context& c) { view(ui::makeContext(&c)); }, &host);
    rt->text = sys.get();
  }
  void frame() {
    rt->changed();
    rt->runFrame();
  }
  std::unique_ptr<orvo::text::System> sys = orvo::text::detail::newSystem(
      [] { return std::make_unique<orvo::text::testengine::Engine>(); });
  ::bench::stillHost host{{1200, 2400, 2}};
  std::unique_ptr<ui::engine> rt;
};

void runFrames(benchmark::State& state, void (*view)(const ui::Context&)) {
  widgetEngine we(view);
  we.frame();  // warm: states, layouts and glyphs made
  we.frame();
  for (auto _ : state) we.frame();
  state.counters["ops"] = static_cast<double>(we.rt->scene.Ops.size());
}

void BM_SharedWidgets(benchmark::State& state) { runFrames(state, sharedWidgets); }
void BM_BareElements(benchmark::State& state) { runFrames(state, bareElements); }

BENCHMARK(BM_SharedWidgets)->Name("SharedWidgets200")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareElements)->Name("BareBoxesAndTexts200")->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  bench::RatioReporter reporter;
  reporter.AddRatio("shared widgets / bare boxes and texts", "SharedWidgets200",
                    "BareBoxesAndTexts200");
  return bench::RunBenchmarks(argc, argv, reporter);
}
