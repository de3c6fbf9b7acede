// The cost of accessibility in a frame. A 5,000-element window (1,000 rows,
// each a row box with a text, a labelled button and a check box) runs whole
// frames (build, layout, commit, paint and present) with accessibility off
// and with it on, where each frame also builds the tree and hands it to the
// host; the ratio is what switching accessibility on costs, and the tree
// alone is measured beside them. The live-region
// pass runs over the tree of a log of 2,000 rows that gains one row, next to
// the same pass over a log that gains nothing.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/support/ratio_reporter.h"
#include "orvo/internal/text/system.h"
#include "orvo/internal/text/system_data.h"
#include "orvo/internal/text/testengine/test_engine.h"
#include "orvo/ui/access/access.h"
#include "orvo/ui/core/api_support.h"
#include "orvo/ui/core/runtime.h"

namespace orvo::ui {
namespace {

constexpr int kRows = 1000;  // 5 elements each
constexpr int kLogRows = 2000;

// A window that draws nowhere; the tree is handed over and dropped.
class benchHost : public host {
 public:
  surfaceSize size() override { return {1280, 800, 2}; }
  TitleBar titleBar() override { return {}; }
  bool vibrancy() override { return false; }
  void present(const scene::Scene&) override {}
  void setMaximizeButton(Rect) override {}
  void cancelDataDrag() override {}
  void setCursor(platform::Cursor) override {}
  void requestFrame() override {}
  void afterTimer(base::TimePoint) override {}
  void repaintTimer(base::TimePoint) override {}
  bool isDark() override { return false; }
  std::string locale() override { return "en"; }
  platform::Preferences preferences() override { return {}; }
  void invalidate() override {}
  void updateAccessibility(const platform::AccessTree& tree) override { nodes = tree.Nodes.size(); }
  size_t nodes = 0;
};

void rows(context& c) {
  node* list = c.newElement(Kind::kBox)->Column()->Gap(2);
  list->flags |= kFlagScrollY;
  c.Children(list, [&] {
    for (int i = 0; i < kRows; i++) {
      node* row = c.newElement(Kind::kBox)->Row()->Gap(8)->Padding({4});
      c.Children(row, [&] {
        node* name = c.newElement(Kind::kText)->Grow(1);
        name->text = "Session " + std::to_string(i + 1);
        node* open = buildButtonBase(c)->Label("Open");
        c.Children(open, [&] { c.newElement(Kind::kText)->text = "Open"; });
        node* check = buildButtonBase(c)->Size(14, 14)->Label("Done");
        check->role = RoleCheckbox;
        check->checked = i % 2 == 0 ? kChecked : 1;
      });
    }
  });
}

struct window {
  window() {
    rt = newRuntime([](context& c) { rows(c); }, &h);
    rt->text = sys.get();
    rt->clock = &clock;
  }
  ~window() { rt->close(); }
  void frame() {
    rt->changed();
    rt->runFrame();
  }
  std::unique_ptr<text::System> sys =
      text::detail::newSystem([] { return std::make_unique<text::testengine::Engine>(); });
  base::FakeClock clock;
  benchHost h;
  std::unique_ptr<engine> rt;
};

void frames(benchmark::State& bench, bool access) {
  window w;
  w.frame();
  if (access) (void)w.rt->routeEvent({.Kind = platform::EventAccessibilityOn});
  w.frame();
  for (auto _ : bench) w.frame();
  bench.counters["tree_nodes"] = static_cast<double>(w.h.nodes);
}

void BM_Frame5000AccessOff(benchmark::State& bench) { frames(bench, false); }
BENCHMARK(BM_Frame5000AccessOff)->Unit(benchmark::kMillisecond);

void BM_Frame5000AccessOn(benchmark::State& bench) { frames(bench, true); }
BENCHMARK(BM_Frame5000AccessOn)->Unit(benchmark::kMillisecond);

// The tree alone, built from the committed window and handed over, as the
// frame loop does after the cursor update.
void BM_Tree5000(benchmark::State& bench) {
  window w;
  w.frame();
  (void)w.rt->routeEvent({.Kind = platform::EventAccessibilityOn});
  for (auto _ : bench) accessFrame(*w.rt);
  bench.counters["tree_nodes"] = static_cast<double>(w.h.nodes);
}
BENCHMARK(BM_Tree5000)->Unit(benchmark::kMillisecond);

// The tree of a log of n rows, each row a group holding a text.
platform::AccessTree logTree(int n) {
  platform::AccessTree t;
  t.Nodes.push_back({.ID = 1, .Parent = -1, .Role = platform::AccessRole::Log, .Label = "Log"});
  for (int i = 0; i < n; i++) {
    int row = static_cast<int>(t.Nodes.size());
    t.Nodes.push_back({.ID = 100 + 2 * static_cast<uint64_t>(i), .Parent = 0});
    t.Nodes.push_back({.ID = 101 + 2 * static_cast<uint64_t>(i),
                       .Parent = row,
                       .Role = platform::AccessRole::StaticText,
                       .Label = "Row " + std::to_string(i)});
  }
  return t;
}

// One iteration: the pass over the 2,000-row log as the previous tree, then
// the pass over the next tree (the same log, or the log with one more row).
void livePasses(benchmark::State& bench, int gained) {
  platform::AccessTree before = logTree(kLogRows);
  platform::AccessTree after = logTree(kLogRows + gained);
  accessLive live;
  size_t spoken = 0;
  for (auto _ : bench) {
    before.Announcements.clear();
    after.Announcements.clear();
    liveRegions(before, live, /*announce=*/true);
    liveRegions(after, live, /*announce=*/true);
    spoken += after.Announcements.size();
  }
  benchmark::DoNotOptimize(spoken);
  bench.counters["rows"] = kLogRows;
}

void BM_LiveRegions2000GainingOne(benchmark::State& bench) { livePasses(bench, 1); }
BENCHMARK(BM_LiveRegions2000GainingOne)->Unit(benchmark::kMicrosecond);

void BM_LiveRegions2000Steady(benchmark::State& bench) { livePasses(bench, 0); }
BENCHMARK(BM_LiveRegions2000Steady)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orvo::ui

int main(int argc, char** argv) {
  bench::RatioReporter reporter;
  reporter.AddRatio("frame of a 5,000-element window, accessibility on / off",
                    "BM_Frame5000AccessOn", "BM_Frame5000AccessOff");
  reporter.AddRatio("the tree alone / the frame with accessibility off", "BM_Tree5000",
                    "BM_Frame5000AccessOff");
  reporter.AddRatio("live-region passes over a 2,000-row log, gaining one row / steady",
                    "BM_LiveRegions2000GainingOne", "BM_LiveRegions2000Steady");
  return bench::RunBenchmarks(argc, argv, reporter);
}
