// A whole frame of a realistic page without presenting it: the build pass,
// layout, the commit and the paint pass into the display list, frame after
// frame. The page is an application window: a title bar, a sidebar of
// navigation rows, and a scrolling feed of cards, each with a header, a
// wrapped paragraph, tag badges and buttons, with rounded corners, borders
// and shadows. Text runs on the deterministic test engine so the figures do
// not depend on the installed fonts.
//
// One iteration is one frame, at 2,000, 6,000 and 20,000 elements (the feed
// grows; what is on screen does not). The report gives milliseconds per
// frame next to the 8.3 ms a frame may take on a 120 Hz display, and their
// ratio: below 1 the toolkit's own share of a frame fits the budget. The
// summary adds the growth exponent k of the frame time over the sizes: near
// 1 the per-element cost stays constant as the page grows. The same frames
// run again with the caches emptied before each one, in every size alike
// (cold_caches.h): the difference between the two exponents is what the
// small page gains by staying in the caches. A further
// benchmark repaints the laid-out 2,000-element page alone and counts its
// heap allocations, which must be zero. The summary also splits each
// page's frame into its passes (the build, layout with its memo and
// placement, the commit, the paint and the frame's end), in nanoseconds per
// element, with the large page's figure as a multiple of the small one's:
// a pass whose cost per element grows with the page is one that waits on
// memory there.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "base/testing/allocation_count.h"
#include "bench/support/cold_caches.h"
#include "bench/support/growth_exponent.h"
#include "bench/support/ratio_reporter.h"
#include "orvo/internal/text/system.h"
#include "orvo/internal/text/system_data.h"
#include "orvo/internal/text/testengine/test_engine.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/layout/layout.h"
#include "orvo/ui/layout/placement.h"
#include "orvo/ui/paint/paint.h"
#include "orvo/ui/paint/transform.h"

namespace orvo::ui {
namespace {

constexpr float kWidth = 1280;
constexpr float kHeight = 800;
constexpr float kScale = 2;
constexpr double kBudgetMs = 1000.0 / 120;
constexpr int kNavRows = 24;  // 1 + 24 x 3 elements
// Cards of 24 elements in the feed, for pages of about 2,000, 6,000 and
// 20,000 elements (81 outside the feed).
constexpr int kSmallCards = 80;
constexpr int kMiddleCards = 246;
constexpr int kLargeCards = 830;
constexpr Color kInk = RGBA(31, 41, 55, 255);
constexpr Color kMuted = RGBA(100, 116, 139, 255);
constexpr Color kLine = RGBA(226, 232, 240, 255);
constexpr Color kSurface = RGBA(255, 255, 255, 255);
constexpr Color kAccent = RGBA(79, 70, 229, 255);

node* box(context& c) { return c.newElement(Kind::kBox); }
node* label(context& c, std::string s) {
  node* t = c.newElement(Kind::kText);
  t->text = std::move(s);
  return t;
}

void titleBar(context& c) {
  node* bar = box(c)->Row()->Height(44)->Padding({0, 16, 0, 16})->Gap(12)->Background(kSurface);
  bar->Border(1, kLine);
  c.Children(bar, [&] {
    label(c, "Agents")->Bold()->TextColor(kInk);
    box(c)->Grow(1);
    node* search =
        box(c)->Width(240)->Height(28)->Radius({8})->Background(RGBA(241, 245, 249, 255));
    c.Children(search, [&] { label(c, "Search")->TextColor(kMuted)->Margin({6, 10, 0, 10}); });
  });
}

void sidebar(context& c) {
  node* side =
      box(c)->Column()->Width(220)->Padding({8})->Gap(2)->Background(RGBA(248, 250, 252, 255));
  c.Children(side, [&] {
    for (int i = 0; i < kNavRows; i++) {
      node* row = box(c)->Row()->Padding({6, 8, 6, 8})->Radius({6})->Gap(8);
      if (i == 3) row->Background(RGBA(224, 231, 255, 255));
      c.Children(row, [&] {
        label(c, "Session " + std::to_string(i + 1))->TextColor(kInk)->Grow(1);
        box(c)->Size(8, 8)->Radius({4})->Background(i % 3 == 0 ? kAccent : kLine);
      });
    }
  });
}

void card(context& c, int i) {
  node* card = box(c)
                   ->Column()
                   ->Padding({12})
                   ->Gap(8)
                   ->Radius({10})
                   ->Background(kSurface)
                   ->Border(1, kLine)
                   ->Shadow(0, 1, 3, 0, RGBA(15, 23, 42, 30));
  c.Children(card, [&] {
    node* header = box(c)->Row()->Gap(8);
    c.Children(header, [&] {
      box(c)->Size(24, 24)->Radius({12})->Background(RGBA(199, 210, 254, 255));
      label(c, "Task " + std::to_string(i + 1) + ": refactor the parser")
          ->Bold()
          ->TextColor(kInk)
          ->Grow(1);
      label(c, "2m ago")->FontSize(11)->TextColor(kMuted);
    });
    label(c,
          "The agent read twelve files, proposed a change to the tokenizer and is waiting for a "
          "review of the new error messages before it runs the test suite again.")
        ->TextColor(kInk);
    node* tags = box(c)->Row()->Gap(6)->Wrap();
    c.Children(tags, [&] {
      for (int t = 0; t < 5; t++) {
        node* tag =
            box(c)->Padding({2, 8, 2, 8})->Radius({9})->Background(RGBA(241, 245, 249, 255));
        c.Children(tag,
                   [&] { label(c, "tag" + std::to_string(t))->FontSize(11)->TextColor(kMuted); });
      }
    });
    node* actions = box(c)->Row()->Gap(8)->Justify(kAlignEnd);
    c.Children(actions, [&] {
      for (int b = 0; b < 3; b++) {
        node* button = box(c)->Padding({4, 12, 4, 12})->Radius({6})->Border(1, kLine);
        if (b == 2) button->Background(kAccent);
        c.Children(button, [&] {
          label(c, b == 2 ? "Approve" : "Open")->TextColor(b == 2 ? kSurface : kInk);
        });
      }
    });
  });
}

void page(context& c, int cards) {
  c.root->Column()->Background(RGBA(241, 245, 249, 255));
  titleBar(c);
  node* body = box(c)->Row()->Grow(1);
  c.Children(body, [&] {
    sidebar(c);
    node* feed = box(c)->Column()->Grow(1)->Padding({16})->Gap(12);
    feed->flags |= kFlagScrollY;
    c.Children(feed, [&] {
      for (int i = 0; i < cards; i++) card(c, i);
    });
  });
}

int countElements(const node* n) {
  int count = 1;
  for (const node* c = n->first; c != nullptr; c = c->next) count += countElements(c);
  return count;
}

// An engine over the deterministic text engine, ready for frames of the page.
struct pageEngine {
  pageEngine() {
    rt.text = sys.get();
    installPlacement(rt.hooks);
    rt.steps.transformAt = transformAt;
  }
  std::unique_ptr<text::System> sys =
      text::detail::newSystem([] { return std::make_unique<text::testengine::Engine>(); });
  engine rt;
};

// The passes of a frame as the summary splits it.
enum framePass { kBuildPass, kLayoutPass, kCommitPass, kPaintPass, kEndPass, kPasses };
constexpr std::array<const char*, kPasses> kPassNames = {"build", "layout", "commit", "paint",
                                                         "end"};
// The time of each pass: milliseconds summed while the frames run,
// nanoseconds per element in the figures kept for the summary.
using passTimes = std::array<double, kPasses>;

// Adds the time since the last mark to a pass, when passes are timed.
class passClock {
 public:
  explicit passClock(passTimes* spent) : spent_(spent) {
    if (spent_ != nullptr) last_ = std::chrono::steady_clock::now();
  }
  void mark(framePass pass) {
    if (spent_ == nullptr) return;
    auto now = std::chrono::steady_clock::now();
    (*spent_)[pass] += std::chrono::duration<double, std::milli>(now - last_).count();
    last_ = now;
  }

 private:
  passTimes* spent_;
  std::chrono::steady_clock::time_point last_;
};

// Builds the page, lays it out and commits it.
void buildAndLayOut(engine& rt, int cards, passClock& clock) {
  rt.frame++;
  rt.pass = 0;
  rt.c.reset(base::TimePoint{}, kWidth, kHeight);
  page(rt.c, cards);
  clock.mark(kBuildPass);
  layoutTree(*rt.c.root, kWidth, kHeight);
  clock.mark(kLayoutPass);
  rt.commit(rt.c.root, kWidth, kHeight);
  clock.mark(kCommitPass);
}

void buildAndLayOut(engine& rt, int cards) {
  passClock untimed(nullptr);
  buildAndLayOut(rt, cards, untimed);
}

void endFrame(engine& rt) {
  rt.prune();
  rt.c.finish(/*exitsBuilt=*/false);
}

// Build, layout, commit and paint of one frame; each pass's time is added
// to spent when it is given.
void frame(engine& rt, int cards, passTimes* spent = nullptr) {
  passClock clock(spent);
  buildAndLayOut(rt, cards, clock);
  rt.text->BeginFrame();
  paint(rt, rt.c.root, kWidth, kHeight, kScale);
  rt.text->EndFrame();
  clock.mark(kPaintPass);
  endFrame(rt);
  clock.mark(kEndPass);
}

// Elements per page by card count, filled in as the benchmarks run.
std::map<int, int>& elementsOf() {
  static std::map<int, int> counts;
  return counts;
}

// Nanoseconds per element in each pass, by benchmark and card count.
std::map<std::string, std::map<int, passTimes>>& passesOf() {
  static std::map<std::string, std::map<int, passTimes>> passes;
  return passes;
}

// Frames back to back, or with the caches emptied before each one: back to
// back, the 2,000-element page stays in the caches from frame to frame while
// the 20,000-element one (about 14 MB of records, with the states they
// reach) is read back from memory; emptied, both start from memory, so that
// their ratio counts the work per element alone.
void runFrames(benchmark::State& bench, const std::string& name, bool cold) {
  int cards = static_cast<int>(bench.range(0));
  pageEngine pe;
  frame(pe.rt, cards);  // warm: states, arena, layouts and glyphs made
  frame(pe.rt, cards);
  int elements = countElements(pe.rt.c.root);  // the last frame's tree stays until the next
  std::chrono::duration<double, std::milli> spent{};
  passTimes passes{};
  for (auto _ : bench) {
    if (cold) {
      bench.PauseTiming();
      ::bench::EmptyCaches();
      bench.ResumeTiming();
    }
    auto start = std::chrono::steady_clock::now();
    frame(pe.rt, cards, &passes);
    spent += std::chrono::steady_clock::now() - start;
  }
  const auto frames =
      static_cast<double>(std::max<benchmark::IterationCount>(1, bench.iterations()));
  double ms = spent.count() / frames;
  for (double& pass : passes) pass *= 1e6 / frames / elements;
  passesOf()[name][cards] = passes;
  elementsOf()[cards] = elements;
  bench.counters["elements"] = elements;
  bench.counters["ops"] = static_cast<double>(pe.rt.scene.Ops.size());
  bench.counters["ms_per_frame"] = ms;
  bench.counters["budget_ms_120Hz"] = kBudgetMs;
  bench.counters["share_of_budget"] = ms / kBudgetMs;
}

// The three page sizes, in milliseconds.
void pageSizes(benchmark::internal::Benchmark* b) {
  b->Arg(kSmallCards)->Arg(kMiddleCards)->Arg(kLargeCards)->Unit(benchmark::kMillisecond);
}

void BM_BuildLayoutPaint(benchmark::State& bench) {
  runFrames(bench, "BM_BuildLayoutPaint", /*cold=*/false);
}
BENCHMARK(BM_BuildLayoutPaint)->Apply(pageSizes);

void BM_BuildLayoutPaintCold(benchmark::State& bench) {
  runFrames(bench, "BM_BuildLayoutPaintCold", /*cold=*/true);
}
BENCHMARK(BM_BuildLayoutPaintCold)->Apply(pageSizes);

// Each size's share of the 120 Hz budget, and the growth exponent k of the
// frame time between each pair of sizes and over the whole range, for the
// frames of one benchmark.
void reportGrowthOf(const ::bench::RatioReporter::Times& times, std::ostream& out,
                    const std::string& name, const char* title) {
  std::map<int, double> ms;
  for (int cards : {kSmallCards, kMiddleCards, kLargeCards}) {
    auto found = times.find(name + "/" + std::to_string(cards));
    if (found != times.end() && elementsOf().contains(cards)) ms[cards] = found->second * 1e3;
  }
  if (ms.empty()) return;
  char line[160];
  out << "\n" << title << ":\n";
  for (const auto& [cards, time] : ms) {
    std::snprintf(line, sizeof line, "  %6d elements: %8.3f ms, %6.3f of the 120 Hz budget\n",
                  elementsOf()[cards], time, time / kBudgetMs);
    out << line;
  }
  for (auto a = ms.begin(); a != ms.end(); ++a) {
    for (auto b = std::next(a); b != ms.end(); ++b) {
      std::snprintf(line, sizeof line, "  growth exponent k from %d to %d elements: %.3f\n",
                    elementsOf()[a->first], elementsOf()[b->first],
                    ::bench::GrowthExponent(a->second, b->second, elementsOf()[a->first],
                                            elementsOf()[b->first]));
      out << line;
    }
  }
  // Each pass per element, on the smallest and the largest page.
  const std::map<int, passTimes>& passes = passesOf()[name];
  if (!passes.contains(kSmallCards) || !passes.contains(kLargeCards)) return;
  const passTimes& a = passes.at(kSmallCards);
  const passTimes& b = passes.at(kLargeCards);
  out << "  per element by pass, " << elementsOf()[kSmallCards] << " -> "
      << elementsOf()[kLargeCards] << " elements:\n";
  for (int pass = 0; pass < kPasses; pass++) {
    std::snprintf(line, sizeof line, "    %-7s %7.1f ns -> %7.1f ns (x%.2f)\n", kPassNames[pass],
                  a[pass], b[pass], a[pass] > 0 ? b[pass] / a[pass] : 0.0);
    out << line;
  }
}

void reportGrowth(const ::bench::RatioReporter::Times& times, std::ostream& out) {
  reportGrowthOf(times, out, "BM_BuildLayoutPaint", "build, layout, commit and paint per frame");
  reportGrowthOf(times, out, "BM_BuildLayoutPaintCold",
                 "the same, with the caches emptied before each frame");
}

// The paint pass alone over the same laid-out page, as a repaint does; a
// steady paint allocates nothing.
void BM_Paint2000(benchmark::State& bench) {
  pageEngine pe;
  engine& rt = pe.rt;
  frame(rt, kSmallCards);
  buildAndLayOut(rt, kSmallCards);
  paint(rt, rt.c.root, kWidth, kHeight, kScale);
  long before = base::testing::Allocations();
  for (auto _ : bench) paint(rt, rt.c.root, kWidth, kHeight, kScale);
  long allocations = base::testing::Allocations() - before;
  bench.counters["allocs_per_frame"] =
      static_cast<double>(allocations) /
      static_cast<double>(std::max<benchmark::IterationCount>(1, bench.iterations()));
  endFrame(rt);
}
BENCHMARK(BM_Paint2000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orvo::ui

int main(int argc, char** argv) {
  ::bench::RatioReporter reporter;
  reporter.AddSummary(orvo::ui::reportGrowth);
  return ::bench::RunBenchmarks(argc, argv, reporter);
}
