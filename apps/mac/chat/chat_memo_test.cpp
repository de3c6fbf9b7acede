// The main chat through a history that changes frame after frame (messages
// and task reports arriving, the last answer streaming or rewritten, tasks
// renamed, the window resized), against a window that sees only the last
// snapshot: whatever the row caches, the layout memo and the commit keep,
// the texts shown and where they stand are the ones a fresh window shows.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "apps/mac/internal/appstate/task_titles.h"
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

// One window showing the main chat of a snapshot, on a clock of its own.
struct chatWindow {
  explicit chatWindow(int64_t nowMs) {
    clock.Advance(base::TimePoint(std::chrono::milliseconds(nowMs)) - clock.Now());
    appstate::Deps deps;
    // Never read: the state model is not started.
    deps.Store = std::make_shared<credfile::Store>("/nonexistent/credentials.json");
    deps.Clock = &clock;
    appOptions options;
    options.clock = &clock;
    app = newAppWith(std::move(deps), std::move(options));
    app->sel = "chat";
    host.windowSize = {700, 500, 1};
    rt =
        ui::newRuntime([this](ui::context& c) { app->chatPane(ui::makeContext(&c), snap); }, &host);
    rt->text = sys.get();
    rt->clock = &clock;
  }
  ~chatWindow() { rt->close(); }
  // Frames until the view has settled: motion run to its end.
  void settle() {
    for (int i = 0; i < 4; i++) {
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
        // To a hundredth of a point: a history scrolled to its end through
        // many frames and one laid out at its end once add up apart.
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

std::string answerText(std::mt19937& rng) {
  static const char* kParts[] = {"The tests pass.", "**Done**: the parser is fixed.",
                                 "- one\n- two\n- three", "See `main.cpp`, line 40.",
                                 "A longer answer that wraps over more than one line of the chat "
                                 "when the window is as narrow as this one."};
  std::string text;
  for (int i = std::uniform_int_distribution<int>(1, 3)(rng); i > 0; i--) {
    if (!text.empty()) text += "\n\n";
    text += kParts[std::uniform_int_distribution<size_t>(0, std::size(kParts) - 1)(rng)];
  }
  return text;
}

TEST(ChatMemo, AChangingHistoryShowsWhatAFreshWindowShows) {
  for (uint32_t seed = 1; seed <= 4; seed++) {
    std::mt19937 rng(seed);
    std::vector<zibapi::Event> events;
    int64_t id = 0, now = kStartMs;
    auto add = [&](const std::string& kind) {
      zibapi::Event e;
      e.ID = ++id;
      e.CreatedAt = now;
      e.Kind = kind;
      if (kind == "out") e.Type = "reply";
      e.Text = kind == "out" ? answerText(rng) : fmt::format("Please look at item {}", id);
      events.push_back(std::move(e));
    };
    for (int i = 0; i < 6; i++) add(i % 2 == 0 ? "in" : "out");
    // Tasks whose reports some answers are, renamed now and then.
    std::vector<zibapi::Task> tasks;
    for (int t = 1; t <= 3; t++)
      tasks.push_back({.ID = t, .Title = fmt::format("Refactor part {}", t)});
    float width = 700;
    chatWindow kept(now);
    for (int round = 0; round < 40; round++) {
      now += 60'000;
      switch (std::uniform_int_distribution<int>(0, 6)(rng)) {
        case 0:
          add("in");
          break;
        case 1:
          add("out");
          break;
        case 2:
          // The last answer grows, as while it streams.
          if (events.back().Kind == "out") events.back().Text = events.back().Text.str() + " More.";
          break;
        case 3:
          if (events.back().Kind == "out") events.back().Text = answerText(rng);
          break;
        case 4: {
          // A report of a task, worded from its title.
          add("out");
          const int64_t task = std::uniform_int_distribution<int64_t>(1, 3)(rng);
          events.back().Tasks = {task};
          events.back().TaskLines = {{.Task = task, .Line = "step done"}};
          break;
        }
        case 5: {
          zibapi::Task& t = tasks[std::uniform_int_distribution<size_t>(0, 2)(rng)];
          t.Title = fmt::format("{} again", t.Title);
          break;
        }
        default:
          width = std::uniform_int_distribution<int>(0, 1)(rng) == 0 ? 520 : 860;
      }
      kept.clock.Advance(base::TimePoint(std::chrono::milliseconds(now)) - kept.clock.Now());
      kept.snap.Events = std::make_shared<const appstate::EventList>(events);
      kept.snap.Tasks = std::make_shared<const std::vector<zibapi::Task>>(tasks);
      kept.snap.TaskTitles = appstate::TitlesOf(tasks, nullptr);
      kept.snap.HistoryLoaded = true;
      kept.host.windowSize = {width, 500, 1};
      kept.settle();
      chatWindow fresh(now);
      fresh.snap = kept.snap;
      fresh.host.windowSize = {width, 500, 1};
      fresh.settle();
      ASSERT_EQ(kept.shown(), fresh.shown()) << "seed " << seed << ", round " << round;
    }
  }
}

}  // namespace
}  // namespace kuvo::mac
