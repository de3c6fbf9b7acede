// The main chat through a history that changes frame after frame (messages
// and task reports arriving, the last answer streaming or rewritten, tasks
// renamed, the window resized), against a window that sees only the last
// snapshot: whatever the row caches, the layout memo and the commit keep,
// the texts shown and where they stand are the ones a fresh window shows.

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "apps/mac/internal/appstate/task_titles.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/widgets/snapshot_window_test_support.h"
#include "fmt/format.h"

namespace kuvo::mac {
namespace {

namespace ui = orvo::ui;

constexpr int64_t kStartMs = 1'800'000'000'000;

// A window showing the main chat of a snapshot.
testing::snapshotWindow chatWindow(int64_t nowMs, float width = 700) {
  return testing::snapshotWindow(nowMs, "chat", width, 500,
                                 [](App& app, const ui::Context& ctx,
                                    const appstate::Snapshot& snap) { app.chatPane(ctx, snap); });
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
      e.Text =
          kind == "out" ? testing::agentMarkdown(rng) : fmt::format("Please look at item {}", id);
      events.push_back(std::move(e));
    };
    for (int i = 0; i < 6; i++) add(i % 2 == 0 ? "in" : "out");
    // Tasks whose reports some answers are, renamed now and then.
    std::vector<zibapi::Task> tasks;
    for (int t = 1; t <= 3; t++)
      tasks.push_back({.ID = t, .Title = fmt::format("Refactor part {}", t)});
    float width = 700;
    testing::snapshotWindow kept = chatWindow(now);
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
          if (events.back().Kind == "out") events.back().Text = testing::agentMarkdown(rng);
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
      kept.at(now);
      kept.snap.Events = std::make_shared<const appstate::EventList>(events);
      kept.snap.Tasks = std::make_shared<const std::vector<zibapi::Task>>(tasks);
      kept.snap.TaskTitles = appstate::TitlesOf(tasks, nullptr);
      kept.snap.HistoryLoaded = true;
      kept.host.windowSize = {width, 500, 1};
      kept.settle(4);
      testing::snapshotWindow fresh = chatWindow(now, width);
      fresh.snap = kept.snap;
      fresh.settle(4);
      ASSERT_EQ(kept.shown(), fresh.shown()) << "seed " << seed << ", round " << round;
    }
  }
}

}  // namespace
}  // namespace kuvo::mac
