// The task page through a timeline that changes read after read (messages,
// reports and notes arriving, the newest report streaming or rewritten, an
// entry in the middle changing, entries taken back, messages queued, the
// task renamed, the window resized), against a window that sees only the
// last read: whatever the entries' index and words, what each read keeps of
// the one before, the layout memo and the commit keep, the texts shown and
// where they stand are the ones a fresh window shows.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "apps/mac/internal/appstate/task_lineage.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/widgets/snapshot_window_test_support.h"
#include "fmt/format.h"

namespace kuvo::mac {
namespace {

namespace ui = orvo::ui;

constexpr int64_t kStartMs = 1'800'000'000'000;
constexpr int64_t kTask = 7;

// A window showing the page of task 7 of a snapshot.
testing::snapshotWindow taskWindow(int64_t nowMs, float width = 700) {
  return testing::snapshotWindow(nowMs, fmt::format("task:{}", kTask), width, 600,
                                 [](App& app, const ui::Context& ctx,
                                    const appstate::Snapshot& snap) { app.taskDetail(ctx, snap); });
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
          e.Text = testing::agentMarkdown(rng);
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
    testing::snapshotWindow kept = taskWindow(now);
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
          if (t.back().Kind == "report") t.back().Text = testing::agentMarkdown(rng);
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
          detail.Task.Title = detail.Task.Title.str() + " again";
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

      kept.at(now);
      kept.snap = snap;
      kept.host.windowSize = {width, 600, 1};
      kept.settle(6);
      testing::snapshotWindow fresh = taskWindow(now, width);
      fresh.snap = snap;
      fresh.snap.TaskKept = nullptr;
      fresh.settle(6);
      ASSERT_EQ(kept.shown(), fresh.shown()) << "seed " << seed << ", round " << round;
    }
  }
}

}  // namespace
}  // namespace kuvo::mac
