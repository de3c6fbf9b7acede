// A frame with an open drawn menu of 200 items (the drawn form of a Menu
// builder: rows with a check column, labels and shortcut texts) while
// type-ahead is active, so that every frame also matches the typed prefix
// against the items' names, against the same frame with a plain column of
// 200 text rows in its place. Both build, lay out, commit and paint on the
// text system's test engine. The ratio is printed at the end.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/support/ratio_reporter.h"
#include "bench/support/still_host.h"
#include "orvo/internal/text/system.h"
#include "orvo/internal/text/system_data.h"
#include "orvo/internal/text/testengine/test_engine.h"
#include "orvo/ui/api_gen.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/core/state.h"
#include "orvo/ui/host/host.h"
#include "orvo/ui/widgets/drawn_menu.h"
#include "orvo/ui/widgets/menu.h"
#include "orvo/ui/widgets/menu_engine.h"

namespace orvo::ui {
namespace {

constexpr int kItems = 200;

std::string itemLabel(int i) { return "Item " + std::to_string(i); }

struct menuWindow {
  explicit menuWindow(bool menu)
      : sys(text::detail::newSystem([] { return std::make_unique<text::testengine::Engine>(); })) {
    rt = newRuntime(
        [this, menu](context& c) {
          Context ctx = makeContext(&c);
          if (!menu) {
            Column(ctx).Children([&] {
              for (int i = 0; i < kItems; i++) Text(ctx, itemLabel(i));
            });
            return;
          }
          trigger = Box(ctx)
                        .Size(100, 30)
                        .PopoverMenuButton([](Menu* m) {
                          for (int i = 0; i < kItems; i++) {
                            m->Item(itemLabel(i))
                                .Checked(i % 7 == 0)
                                .Shortcut(platform::ModSuper, platform::KeyA);
                          }
                        })
                        .ID();
        },
        &windowHost);
    rt->text = sys.get();
    rt->runFrame();
    if (!menu) return;
    openMenuButton(*rt, *rt->states.at(trigger), /*key=*/true);
    rt->runFrame();
    rt->runFrame();
    panel = rt->states.at(rt->focused).get();
  }
  ~menuWindow() { rt.reset(); }

  // Type-ahead as the key routing leaves it, with a prefix that matches no
  // item, so that every frame's search walks the whole list.
  void typing() {
    if (panel == nullptr) return;
    panel->typed = "item x";
    panel->typing = true;
    rt->typedInputs.push_back(panel);
  }

  ::bench::stillHost windowHost{{800, 6000, 2}};
  std::unique_ptr<text::System> sys;
  std::unique_ptr<engine> rt;
  uint64_t trigger = 0;
  state* panel = nullptr;
};

void BM_OpenMenuTypeAheadFrame(benchmark::State& s) {
  menuWindow w(/*menu=*/true);
  if (menusOf(*w.rt).drawn == nullptr || w.panel == nullptr) {
    s.SkipWithError("the menu did not open");
    return;
  }
  for (auto _ : s) {
    w.typing();
    w.rt->changed();
    w.rt->runFrame();
  }
}

void BM_PlainColumnFrame(benchmark::State& s) {
  menuWindow w(/*menu=*/false);
  for (auto _ : s) {
    w.rt->changed();
    w.rt->runFrame();
  }
}

BENCHMARK(BM_OpenMenuTypeAheadFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainColumnFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orvo::ui

int main(int argc, char** argv) {
  bench::RatioReporter reporter;
  reporter.AddRatio("open drawn menu of 200 items with type-ahead / column of 200 text rows",
                    "BM_OpenMenuTypeAheadFrame", "BM_PlainColumnFrame");
  return bench::RunBenchmarks(argc, argv, reporter);
}
