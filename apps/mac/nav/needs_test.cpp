// Tests of the ask order, the report order and the tray's count.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "apps/mac/internal/appstate/state_test_support.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/shell/app_test_support.h"
#include "orvo/app_test_support.h"
#include "orvo/menus/tray.h"

namespace kuvo::mac {
namespace {

appstate::Card card(std::string id, std::optional<int64_t> task = std::nullopt) {
  appstate::Card c;
  c.Item.Target = "approval";
  c.Item.ID = id;
  c.Item.Approval = zibapi::Approval{.ID = std::move(id), .Task = task};
  return c;
}

zibapi::Task task(int64_t id, std::string status, std::string display, int64_t at = 0) {
  zibapi::Task t;
  t.ID = id;
  t.Status = std::move(status);
  t.DisplayState = std::move(display);
  t.CreatedAt = at;
  return t;
}

zibapi::OwnerSession session(std::string id, std::string state) {
  zibapi::OwnerSession s;
  s.ID = std::move(id);
  s.State = std::move(state);
  return s;
}

std::vector<int64_t> idsOf(const taskRefs& tasks) {
  std::vector<int64_t> ids;
  for (const zibapi::Task* t : tasks) ids.push_back(t->ID);
  return ids;
}

using NeedsTest = testing::appFixture;

// Open cards, waiting sessions and asking reports, in that order; answered
// and decided cards, working sessions, quiet reports and a task its open card
// stands for are left out.
TEST_F(NeedsTest, TheAskOrderHoldsOnlyWhatAsks) {
  make();
  appstate::Snapshot snap;
  appstate::Card answered = card("ap2"), decided = card("ap3");
  answered.Item.Answered = true;
  decided.Status = "approve";
  snap.Pending = {card("ap1", 5), answered, decided, card("ap4")};
  snap.OwnerSessions = std::make_shared<std::vector<zibapi::OwnerSession>>(
      std::vector{session("aa", "working"), session("bb", "waiting")});
  zibapi::Task decide = task(3, "running", "working", 10);
  decide.Decide = true;
  snap.Tasks = std::make_shared<std::vector<zibapi::Task>>(
      std::vector{task(5, "idle", "waiting"),  // its open card stands for it
                  task(6, "idle", "error", 20), decide, task(7, "running", "error"),
                  task(8, "idle", "done", 30), task(9, "running", "waiting", 5)});
  snap.TaskUnread = {{8, true}};
  EXPECT_EQ(app->askOrder(snap),
            (std::vector<std::string>{"card:a:ap1", "card:a:ap4", "waiting-session:bb", "report:6",
                                      "report:3", "report:9"}));
  EXPECT_EQ(app->needsTrayTitle(snap), "6");
  EXPECT_EQ(idsOf(app->reportTasks(snap)), (std::vector<int64_t>{6, 3, 9, 8}));
}

TEST_F(NeedsTest, ReportsAskingFirstThenNewestThenHigherID) {
  make();
  appstate::Snapshot snap;
  zibapi::Task late = task(1, "idle", "done", 10);
  late.ReportedAt = 50;  // the later of the two times counts
  snap.Tasks = std::make_shared<std::vector<zibapi::Task>>(
      std::vector{task(2, "idle", "done", 40), late, task(3, "idle", "waiting", 1),
                  task(4, "idle", "waiting", 1), task(5, "idle", "done", 40)});
  snap.TaskUnread = {{1, true}, {2, true}, {5, true}};
  EXPECT_EQ(idsOf(app->reportTasks(snap)), (std::vector<int64_t>{4, 3, 1, 5, 2}));
}

// The report being read stays a report while it is selected and its status
// is one of the four, although it is no longer unread.
TEST_F(NeedsTest, TheReportBeingReadStaysWhileSelected) {
  make();
  struct Case {
    std::string sel, status;
    bool kept;
  };
  const Case cases[] = {
      {"task:4", "idle", true},     {"task:4", "closing", true},  {"task:4", "running", true},
      {"task:4", "stopping", true}, {"task:4", "stopped", false}, {"chat", "idle", false},
  };
  for (const Case& c : cases) {
    appstate::Snapshot snap;
    snap.Tasks =
        std::make_shared<std::vector<zibapi::Task>>(std::vector{task(4, c.status, "done")});
    app->needsReport = 4;
    app->sel = c.sel;
    EXPECT_EQ(app->reportTasks(snap).size(), c.kept ? 1u : 0u) << c.sel << " " << c.status;
    EXPECT_EQ(app->needsTrayTitle(snap), "") << "a report that does not ask is not counted";
  }
}

TEST_F(NeedsTest, TheTitleIsTheCountInDecimalOrEmpty) {
  make();
  appstate::Snapshot snap;
  EXPECT_EQ(app->needsTrayTitle(snap), "");
  for (int i = 0; i < 12; ++i) snap.Pending.push_back(card("c" + std::to_string(i)));
  EXPECT_EQ(app->needsTrayTitle(snap), "12");
}

// The tray follows the state model: "3" for three open cards, "" once they
// are answered, no call while the count stays, and "" while signed out.
TEST_F(NeedsTest, TheTrayTitleFollowsTheOpenCards) {
  orvo::testing::FrameworkApp framework;
  make();
  app->dispatch = [](std::function<void()> fn) { fn(); };
  std::vector<std::string> calls;
  framework.runWith([&] {
    app->createTray();
    auto& tray = *framework.backend().trays().at(0);
    tray.calls.clear();
    auto setCards = [&](std::vector<appstate::Card> cards) {
      appstate::StateTestAccess::SetPending(*app->state, std::move(cards), /*ready=*/true,
                                            /*frameCount=*/1);
      app->updateTray();
    };
    setCards({card("a"), card("b"), card("c")});
    setCards({card("a"), card("b"), card("d")});
    appstate::Card done = card("a");
    done.Item.Answered = true;
    setCards({done});
    setCards({card("a")});
    app->signedOut = true;
    app->updateTray();
    calls = tray.calls;
  });
  app.reset();
  EXPECT_EQ(calls, (std::vector<std::string>{"title 3", "title ", "title 1", "title "}));
}

}  // namespace
}  // namespace kuvo::mac
