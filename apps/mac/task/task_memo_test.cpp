// The task page through a timeline that changes read after read (messages,
// reports and notes arriving, the newest report streaming or rewritten, an
// entry in the middle changing, entries taken back, messages queued, the
// task renamed, the window resized), against a window that sees only the
// last read: whatever the entries' index and words, what each read keeps of
// the one before, the layout memo and the commit keep, the texts shown and
// where they stand are the ones a fresh window shows.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "apps/mac/internal/appstate/task_lineage.h"
#include "apps/mac/internal/credfile/store.h"
#include "apps/mac/shell/app.h"
#include "base/clock.h"
#include "fmt/format.h"
#include "orvo/internal/text/system.h"
#include "orvo/internal/text/system_data.h"
#include "orvo/internal/text/testengine/test_engine.h"
#include "orvo/ui/core/frame_test_support.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/runtime.h"

namespace kuvo::mac {
namespace {

namespace ui = orvo::ui;

constexpr int64_t kStartMs = 1'800'000'000'000;
constexpr int64_t kTask = 7;

// One window showing the page of task 7 of a snapshot, on a clock of its own.
struct taskWindow {
  explicit taskWindow(int64_t nowMs) {
    clock.Advance(base::TimePoint(std::chrono::milliseconds(nowMs)) - clock.Now());
    appstate::Deps deps;
    // Never read: the state model is not started.
    deps.Store = std::make_shared<credfile::Store>("/nonexistent/credentials.json");
    deps.Clock = &clock;
    appOptions options;
    options.clock = &clock;
    app = newAppWith(std::move(deps), std::move(options));
    app->sel = fmt::format("task:{}", kTask);
    host.windowSize = {700, 600, 1};
    rt = ui::newRuntime([this](ui::context& c) { app->taskDetail(ui::makeContext(&c), snap); },
                        &host);
    rt->text = sys.get();
    rt->clock = &clock;
  }
  ~taskWindow() { rt->close(); }
  // Frames until the view has settled: motion run to its end and the list's
  // rows measured.
  void settle() {
    for (int i = 0; i < 6; i++) {
      clock.Advance(std::chrono::seconds(2));
      rt->changed();
      rt->runFrame();
    }
  }
  // Every text in the window, with where it was committed, in tree order.
  std::vector<std::tuple<std::string, float, float, float, float>> shown() const {
    std::vector<std::tuple<std::string, float, float, float, float>> out;
    std::function<void(const ui::node*)> walk = [&](const ui::node* n) {
      if (n->kind == ui::Kind::kText && n->st != nullptr && !n->st->invisible && n->st->vw > 0 &&
          n->st->vh > 0) {
        ui::Rect b = n->Bounds();
        auto near = [](float v) { return std::round(v * 100) / 100; };
        out.emplace_back(n->text, near(b.X), near(b.Y), near(b.W), near(b.H));
      }
      for (const ui::node* c = n->first; c != nullptr; c = c->next) walk(c);
    };
    if (rt->c.root != nullptr) walk(rt->c.root);
    return out;
  }

  base::FakeClock clock;
  std::unique_ptr<App> app;
  std::unique_ptr<orvo::text::System> sys = orvo::text::detail::newSystem(
      [] { return std::make_unique<orvo::text::testengine::Engine>(); });
  ui::frametest::recordingHost host;
  std::unique_ptr<ui::engine> rt;
  appstate::Snapshot snap;
};

std::string reportText(std::mt19937& rng) {
  static const char* kParts[] = {"The tests pass.", "**Done**: the parser is fixed.",
                                 "- one\n- two\n- three", "See `main.cpp`, line 40.",
                                 "A longer report that wraps over more than one line of the page "
                                 "when the window is as narrow as this one."};
  std::string text;
  for (int i = std::uniform_int_distribution<int>(1, 3)(rng); i > 0; i--) {
    if (!text.empty()) text += "\n\n";
    text += kParts[std::uniform_int_distribution<size_t>(0, std::size(kParts) - 1)(rng)];
  }
  return text;
}

TEST(TaskMemo, AChangingTimelineShowsWhatAFreshWindowShows) {
  for (uint32_t seed = 1; seed <= 4; seed++) {
    std::mt19937 rng(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    zibapi::TaskDetail detail;
    detail.Task.ID = kTask;
    detail.Task.Title = "Fix the build";
    detail.Task.Status = "running";
    detail.Timeline = std::vector<zibapi::TaskTimelineEntry>{};
    int64_t id = 0, now = kStartMs;
    auto add = [&](int kind) {
      zibapi::TaskTimelineEntry e{.At = now, .ID = ++id};
      switch (kind) {
        case 0:
          e.Kind = "owner";
          e.Status = pick(0, 1) == 0 ? "answered" : "sent";
          e.Text = fmt::format("Please look at item {}", id);
          break;
        case 1:
          e.Kind = "report";
          e.Text = reportText(rng);
          break;
        case 2:
          e.Kind = "review";
          e.Text = "Looks right.";
          break;
        default:
          e.Kind = "zib";
          e.Note = "add";
          e.Text = "reviewer";
          break;
      }
      detail.Timeline->push_back(std::move(e));
    };
    for (int i = 0; i < 30; i++) add(i % 2 == 0 ? 0 : pick(1, 3));
    std::vector<int64_t> queued;
    float width = 700;
    taskWindow kept(now);
    std::shared_ptr<const zibapi::TaskDetail> read;
    std::shared_ptr<const appstate::TaskLineage> lineage;
    for (int round = 0; round < 40; round++) {
      now += 60'000;
      std::vector<zibapi::TaskTimelineEntry>& t = *detail.Timeline;
      switch (pick(0, 8)) {
        case 0:
          add(0);
          break;
        case 1:
          add(pick(1, 3));
          break;
        case 2:
          // The newest report grows, as while it streams.
          if (t.back().Kind == "report") t.back().Text = t.back().Text.str() + " More.";
          break;
        case 3:
          if (t.back().Kind == "report") t.back().Text = reportText(rng);
          break;
        case 4:
          if (!t.empty())
            t[static_cast<size_t>(pick(0, static_cast<int>(t.size()) - 1))].Status = "interrupted";
          break;
        case 5:
          if (t.size() > 3) t.resize(t.size() - static_cast<size_t>(pick(1, 3)));
          break;
        case 6: {
          // Messages queued behind the newest, or the queue emptied.
          queued.clear();
          for (int k = pick(0, 2); k > 0; k--) queued.push_back(1000 + pick(0, 50));
          break;
        }
        case 7:
          detail.Task.Title += " again";
          break;
        default:
          width = pick(0, 1) == 0 ? 520 : 860;
      }
      // A read of the task, as the state model makes one, with what it keeps
      // of the one before.
      auto next = std::make_shared<const zibapi::TaskDetail>(detail);
      lineage = appstate::TaskLineage::After(read, lineage.get(), *next);
      read = next;
      appstate::Snapshot snap;
      snap.TaskID = kTask;
      snap.Task = read;
      snap.TaskKept = lineage;
      snap.Tasks = std::make_shared<const std::vector<zibapi::Task>>(std::vector{detail.Task});
      zibapi::Queue q;
      std::vector<zibapi::QueueItem> items;
      for (int64_t item : queued) items.push_back({.ID = item, .Text = "queued"});
      q.Tasks = std::map<std::string, zibapi::QueueView>{{std::to_string(kTask), {.Items = items}}};
      snap.Queue = std::make_shared<const zibapi::Queue>(q);

      kept.clock.Advance(base::TimePoint(std::chrono::milliseconds(now)) - kept.clock.Now());
      kept.snap = snap;
      kept.host.windowSize = {width, 600, 1};
      kept.settle();
      taskWindow fresh(now);
      fresh.snap = snap;
      fresh.snap.TaskKept = nullptr;
      fresh.host.windowSize = {width, 600, 1};
      fresh.settle();
      ASSERT_EQ(kept.shown(), fresh.shown()) << "seed " << seed << ", round " << round;
    }
  }
}

}  // namespace
}  // namespace kuvo::mac
