// The navigation column through task and session lists that change snapshot
// after snapshot (tasks starting, finishing, asking, reporting, renamed,
// added and closed; sessions coming, going and changing state; lists
// numbered by revision or not; the selection and the needs-you group
// changing; the column resized), against a window that sees only the last
// snapshot: whatever the column's splits, rows and words keep, the texts
// shown and where they stand are the ones a fresh window shows. The window
// is tall enough for every row, so that the list's anchoring of its top row,
// which keeps a row in place when one opens above it, never scrolls.

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "apps/mac/internal/appstate/task_revisions.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/widgets/snapshot_window_test_support.h"
#include "fmt/format.h"

namespace kuvo::mac {
namespace {

namespace ui = orvo::ui;

constexpr int64_t kStartMs = 1'800'000'000'000;
constexpr int64_t kMinuteMs = 60'000;

// A window showing the navigation column of a snapshot, which the column's
// lists also read from the App, as the main window's view hands it over.
testing::snapshotWindow navWindow(int64_t nowMs, float width) {
  return testing::snapshotWindow(
      nowMs, "new", width, 2400,
      [](App& app, const ui::Context& ctx, const appstate::Snapshot& snap) {
        app.frameSnap = std::make_shared<appstate::Snapshot>(snap);
        app.navColumn(ctx, *app.frameSnap);
      });
}

TEST(NavMemo, ChangingListsShowWhatAFreshWindowShows) {
  const char* const sessionStates[] = {"working", "done", "waiting"};
  for (uint32_t seed = 1; seed <= 4; seed++) {
    std::mt19937 rng(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    int64_t now = kStartMs;
    int64_t nextTask = 1, nextSession = 1;
    std::vector<zibapi::Task> tasks;
    std::vector<zibapi::OwnerSession> sessions;
    // Running, done, asking, closed or idle: each lands in a group of its own.
    auto look = [&](zibapi::Task& t) {
      static const std::pair<const char*, const char*> kLooks[] = {
          {"running", ""}, {"idle", "done"}, {"idle", "waiting"}, {"closed", ""}, {"idle", ""}};
      std::tie(t.Status, t.DisplayState) = kLooks[pick(0, 4)];
    };
    auto addTask = [&] {
      zibapi::Task t;
      t.ID = nextTask++;
      t.Title = fmt::format("Task number {}", t.ID);
      t.Dir = fmt::format("/Users/demo/src/project{}", t.ID % 3);
      t.CreatedAt = now;
      look(t);
      tasks.push_back(std::move(t));
    };
    auto addSession = [&] {
      zibapi::OwnerSession s;
      s.ID = std::to_string(1'000'000 + nextSession++);
      s.Host = "mac";
      s.Agent = pick(0, 1) == 0 ? "codex" : "claude";
      s.Repo = fmt::format("project{}", pick(0, 2));
      s.State = sessionStates[pick(0, 2)];
      s.Since = now;
      s.Tool = "Bash";
      s.Summary = "Worked through the plan";
      sessions.push_back(std::move(s));
    };
    for (int i = 0; i < 8; i++) addTask();
    for (int i = 0; i < 3; i++) addSession();
    std::shared_ptr<const appstate::TaskRevisionList> taskNumbers;
    std::shared_ptr<const appstate::SessionRevisionList> sessionNumbers;
    float width = 320;
    std::string sel = "new";
    bool needsOpen = false;
    testing::snapshotWindow kept = navWindow(now, width);
    for (int round = 0; round < 40; round++) {
      now += kMinuteMs;
      auto anyTask = [&]() -> zibapi::Task& {
        return tasks[static_cast<size_t>(pick(0, static_cast<int>(tasks.size()) - 1))];
      };
      switch (pick(0, 9)) {
        case 0:
          if (tasks.size() < 12) addTask();
          break;
        case 1:
          if (tasks.size() > 2)
            tasks.erase(tasks.begin() + pick(0, static_cast<int>(tasks.size()) - 1));
          break;
        case 2:
          look(anyTask());
          break;
        case 3: {
          zibapi::Task& t = anyTask();
          t.ReportedAt = now;
          t.LatestReport = fmt::format("Step {} is done", round);
          break;
        }
        case 4:
          anyTask().Title = anyTask().Title.str() + " again";
          break;
        case 5:
          if (sessions.size() < 6) {
            addSession();
          } else {
            sessions.erase(sessions.begin() + pick(0, static_cast<int>(sessions.size()) - 1));
          }
          break;
        case 6:
          if (!sessions.empty()) {
            zibapi::OwnerSession& s =
                sessions[static_cast<size_t>(pick(0, static_cast<int>(sessions.size()) - 1))];
            s.State = sessionStates[pick(0, 2)];
            s.Since = now;
          }
          break;
        case 7:
          sel = pick(0, 1) == 0 ? "new" : fmt::format("task:{}", anyTask().ID);
          break;
        case 8:
          needsOpen = !needsOpen;
          break;
        default:
          width = static_cast<float>(pick(260, 380));
      }
      appstate::Snapshot snap;
      snap.Tasks = std::make_shared<const std::vector<zibapi::Task>>(tasks);
      snap.OwnerSessions = std::make_shared<const std::vector<zibapi::OwnerSession>>(sessions);
      snap.SessionsLoaded = true;
      // Numbered as the state model numbers the lists it reads, or by hand.
      if (pick(0, 3) > 0) {
        taskNumbers = appstate::RevisionsOf(snap.Tasks, taskNumbers.get());
        sessionNumbers = appstate::RevisionsOf(snap.OwnerSessions, sessionNumbers.get());
        snap.TaskRevisions = taskNumbers;
        snap.SessionRevisions = sessionNumbers;
      }
      kept.at(now);
      kept.snap = snap;
      kept.app->sel = sel;
      kept.app->needsOpen = needsOpen;
      kept.host.windowSize = {width, 2400, 1};
      kept.settle(4);
      testing::snapshotWindow fresh = navWindow(now, width);
      fresh.snap = snap;
      fresh.app->sel = sel;
      fresh.app->needsOpen = needsOpen;
      fresh.settle(4);
      ASSERT_EQ(kept.shown(), fresh.shown()) << "seed " << seed << ", round " << round;
    }
  }
}

}  // namespace
}  // namespace kuvo::mac
