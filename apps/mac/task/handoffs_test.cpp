// Hand-offs and folder waits: the running count of an owner, the lead and
// state of the hand-off line, the task row's word and tooltip, and the
// folder-wait chip with its "Start now".

#include "apps/mac/task/handoffs.h"

#include <gtest/gtest.h>

#include "apps/mac/internal/appstate/standin_state_test_support.h"
#include "apps/mac/internal/appstate/state_test_support.h"
#include "apps/mac/locales/locale_test_support.h"
#include "apps/mac/widgets/view_test_support.h"
#include "orvo/app_test_support.h"

namespace kuvo::mac {
namespace {

namespace ui = orvo::ui;

// Snapshot lists are shared pointers to const vectors, so a literal list has to be wrapped before
// a test can put it in a snapshot. Items are moved in, not copied a second time.
template <class T>
appstate::SharedList<T> listOf(std::vector<T> items) {
  return std::make_shared<const std::vector<T>>(std::move(items));
}

// Sets the kind and the number and leaves Session at its default, so two calls with the same id
// name the same owner.
zibapi::DispatchOwner ofTask(int64_t id) { return {.Kind = "task", .Task = id}; }

// The seat is fixed because these tests vary just the owner and the state, the two things the
// running count depends on.
zibapi::Dispatch handoff(zibapi::DispatchOwner owner, std::string state) {
  return {.Owner = std::move(owner), .Seat = "writer", .State = std::move(state)};
}

// SeatStatus is set here even when dispatches is empty. That matters to the line's wording: a
// present but empty status reads as "Handoffs allowed", while a default Snapshot has no status at
// all and reads as unknown.
appstate::Snapshot withStatus(std::vector<zibapi::Dispatch> dispatches, bool off = false) {
  appstate::Snapshot snap;
  auto status = std::make_shared<zibapi::SeatStatusResponse>();
  status->Dispatches = std::move(dispatches);
  status->Dispatch.Off = off;
  snap.SeatStatus = status;
  return snap;
}

// The five entries differ from each other in one respect at a time: state, task number or kind of
// owner. Task 7 has three hand-offs, one of them done, so its count is 2.
TEST(Handoffs, OnlyTheOwnersRunningHandoffsCount) {
  appstate::Snapshot snap = withStatus({
      handoff(ofTask(7), "running"),
      handoff(ofTask(7), "running"),
      handoff(ofTask(7), "done"),
      handoff(ofTask(8), "running"),
      handoff({.Kind = "session", .Session = "7"}, "running"),
  });
  EXPECT_EQ(runningDispatches(ofTask(7), snap), 2);
  EXPECT_EQ(runningDispatches(ofTask(8), snap), 1);
  EXPECT_EQ(runningDispatches(ofTask(9), snap), 0);
  // The session is also called "7", so a count that compared ids without the kind would mix it up
  // with task 7.
  EXPECT_EQ(runningDispatches({.Kind = "session", .Session = "7"}, snap), 1);
  // A null SeatStatus has to give 0, not a crash.
  EXPECT_EQ(runningDispatches(ofTask(7), appstate::Snapshot{}), 0) << "no seat status";
}

TEST(Handoffs, TheLineNamesTheLeadAndWhetherHandoffsAreAllowed) {
  // The expected strings are the English catalog's, so the locale is pinned for the length of the
  // test.
  locales::ScopedLocale english("en");
  zibapi::Task withSeat{.ID = 3, .Kind = "code", .Seat = "writer"};
  zibapi::Task blankSeat{.ID = 4, .Kind = "code", .Seat = "plain"};
  zibapi::Task noSeat{.ID = 5, .Kind = "research"};
  zibapi::Task noKind{.ID = 6};
  // Its seat "ghost" is not in the seat list below, so there is no label to find and the raw name
  // is what can be shown.
  zibapi::Task unlisted{.ID = 9, .Kind = "code", .Seat = "ghost"};
  // The label of "plain" is two spaces: it is not empty, yet it has to count as blank and give way
  // to the name.
  auto seats = listOf<zibapi::Seat>(
      {{.Name = "writer", .Label = "Writer"}, {.Name = "plain", .Label = "  "}});
  auto tasks = listOf<zibapi::Task>({withSeat, blankSeat, noSeat, noKind, unlisted});
  auto sessions = listOf<zibapi::OwnerSession>(
      {{.ID = "a1", .Agent = "claude"}, {.ID = "b2", .Agent = ""}, {.ID = "c3", .Agent = "aider"}});
  // The lead falls back step by step: the seat's label, the seat's name, the task's kind, then
  // "Unknown". Sessions have their own rule: "claude" gets a capital, another agent's name is
  // shown as it is, and an empty one is "Unknown".
  struct {
    const char* name;
    zibapi::DispatchOwner owner;
    std::string want;
  } cases[] = {
      {"a seat's label", ofTask(3), "AI: Writer │ Handoffs allowed"},
      {"a blank label gives the name", ofTask(4), "AI: plain │ Handoffs allowed"},
      {"no seat gives the kind", ofTask(5), "AI: research │ Handoffs allowed"},
      {"no kind", ofTask(6), "AI: Unknown │ Handoffs allowed"},
      {"an unknown seat by name", ofTask(9), "AI: ghost │ Handoffs allowed"},
      {"an unlisted task", ofTask(99), "AI: Unknown │ Handoffs allowed"},
      {"claude", {.Kind = "session", .Session = "a1"}, "AI: Claude │ Handoffs allowed"},
      {"no agent", {.Kind = "session", .Session = "b2"}, "AI: Unknown │ Handoffs allowed"},
      {"another agent", {.Kind = "session", .Session = "c3"}, "AI: aider │ Handoffs allowed"},
      {"the main chat", {.Kind = "main"}, "AI: Main seat │ Handoffs allowed"},
  };
  // No hand-off is running, yet the status is known and not off, so each case ends in "Handoffs
  // allowed".
  appstate::Snapshot snap = withStatus({});
  snap.Seats = seats;
  snap.Tasks = tasks;
  snap.OwnerSessions = sessions;
  snap.MainSeat =
      std::make_shared<zibapi::MainSeat>(zibapi::MainSeat{.Seat = "m", .Label = "Main seat"});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(dispatchLine(c.owner, snap), c.want);
  }
  // The open task's detail wins over the list, seat and all.
  auto detail = std::make_shared<zibapi::TaskDetail>();
  // The list still holds task 3 with the seat "writer". The detail has a kind and no seat, so the
  // expected "AI: review" proves that the two are not merged: a leftover seat would give "AI:
  // Writer".
  detail->Task = {.ID = 3, .Kind = "review"};
  snap.Task = detail;
  EXPECT_EQ(dispatchLine(ofTask(3), snap), "AI: review │ Handoffs allowed");
  // Without a label the main seat falls back to its name, as a task's seat does.
  snap.MainSeat = std::make_shared<zibapi::MainSeat>(zibapi::MainSeat{.Seat = "m"});
  EXPECT_EQ(dispatchLine({.Kind = "main"}, snap), "AI: m │ Handoffs allowed");

  // Only the status goes away. The lead is still found from the task list, so just the second half
  // of the line may change.
  snap.SeatStatus.reset();
  EXPECT_EQ(dispatchLine(ofTask(5), snap), "AI: research │ Handoff status unknown");
  // This snapshot has no MainSeat either, hence "Unknown" beside the disabled state.
  appstate::Snapshot off = withStatus({}, /*off=*/true);
  EXPECT_EQ(dispatchLine({.Kind = "main"}, off), "AI: Unknown │ Handoffs disabled");
}

TEST(FolderWaits, WhoHoldsTheFolderAndTheRowsWordAndTip) {
  locales::ScopedLocale english("en");
  // The tips are expected to say ~/src/app for /Users/ana/src/app, so the home folder must be this
  // one on whatever machine the test runs.
  orvo::testing::ScopedEnv home("HOME", "/Users/ana");
  zibapi::TaskDirWait byTask{.Dir = "/Users/ana/src/app",
                             .Holder = {.Kind = "task", .Task = 31, .Title = "Refactor"}};
  // Queued and Background change a task's tip but not its short name, which stays "#31". For the
  // kind "zoz" the name is built from the kind and the seat, and its Queued flag adds nothing to
  // the tip.
  struct {
    const char* name;
    zibapi::TaskDirHolder holder;
    std::string who;
    std::string tip;
  } cases[] = {
      {"a task", byTask.Holder, "#31",
       "Waiting for #31 Refactor to finish using ~/src/app. Starts automatically when that turn "
       "ends."},
      {"a queued task",
       {.Kind = "task", .Task = 31, .Title = "Refactor", .Queued = true},
       "#31",
       "Waiting for #31 Refactor (also waiting, ahead in the queue) to finish using ~/src/app. "
       "Starts automatically when that turn ends."},
      {"background work",
       {.Kind = "task", .Task = 31, .Title = "Refactor", .Background = true},
       "#31",
       "Waiting for background work for #31 Refactor to finish using ~/src/app. Starts "
       "automatically when that turn ends."},
      {"a hand-off",
       {.Kind = "zoz", .Queued = true, .Seat = "review"},
       "zoz review",
       "Waiting for the task handed to review to finish using ~/src/app. Starts automatically "
       "when that turn ends."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The folder is the same in each case, so a difference in the tip can come only from the
    // holder.
    zibapi::TaskDirWait wait{.Dir = byTask.Dir, .Holder = c.holder};
    EXPECT_EQ(dirWaitWho(wait), c.who);
    EXPECT_EQ(dirWaitTip(wait), c.tip);
  }

  // Without a folder wait the word is the status and the tooltip is empty.
  zibapi::Task task{.ID = 40, .Status = "stopped"};
  EXPECT_EQ(taskRowWord(task), (std::pair<std::string, std::string>{"Stopped", ""}));
  // The status is still "stopped" here: the wait takes over the word, and the tooltip becomes the
  // same text that dirWaitTip gives.
  task.DirWait = byTask;
  EXPECT_EQ(taskRowWord(task).first, "Waiting for folder") << "also while stopped";
  EXPECT_EQ(taskRowWord(task).second, dirWaitTip(byTask));
}

class FolderWaitChip : public testing::viewFrames {};

TEST_F(FolderWaitChip, TheCountBesideARowAndTheLineUnderAComposer) {
  locales::ScopedLocale english("en");
  const palette& p = themes()[0].light;
  appstate::Snapshot snap =
      withStatus({handoff(ofTask(7), "running"), handoff(ofTask(7), "running")});
  view = [&](const ui::Context& ctx) {
    app->dispatchCount(ctx, ofTask(7), snap);
    // Task 8 has no running hand-off and must draw nothing, not "0 handoffs". The exact list of
    // texts below would show an extra entry.
    app->dispatchCount(ctx, ofTask(8), snap);
    app->dispatchStatus(ctx, {.Kind = "main"}, snap);
  };
  frame();
  EXPECT_EQ(texts(), (std::vector<std::string>{"2 handoffs", "AI: Unknown │ Handoffs allowed"}));
  ui::node* count = textNode("2 handoffs");
  EXPECT_EQ(count->ts.size, 12);
  EXPECT_EQ(count->ts.color, p.ink2);
  // The line may not wrap under the composer.
  EXPECT_EQ(textNode("AI: Unknown │ Handoffs allowed")->maxLines, 1);
}

TEST_F(FolderWaitChip, ShowsForARunningOrIdleTaskAndStartNowAsksTheEngine) {
  locales::ScopedLocale english("en");
  zibapi::Task task{.ID = 40,
                    .Status = "running",
                    .DirWait = zibapi::TaskDirWait{.Dir = "/srv/app",
                                                   .Holder = {.Kind = "zoz", .Seat = "review"}}};
  // The task is captured by reference, so each status set below takes effect in the next frame
  // without a new view.
  view = [&](const ui::Context& ctx) { app->taskDirWaitChip(ctx, task); };
  for (const char* status : {"stopped", "closed", "stopping"}) {
    task.Status = status;
    frame();
    // The chip must leave no node behind in these states, not merely an empty one.
    EXPECT_EQ(top->first, nullptr) << status;
  }
  task.Status = "idle";
  frame();
  ASSERT_NE(textNode("Waiting for folder · zoz review"), nullptr);
  EXPECT_TRUE(top->first->tip);
  click(textNode("Waiting for folder · zoz review"));
  ASSERT_TRUE(app->taskDirWaitMenu);
  // The menu's heading is compared with the function's own result, so this test does not depend on
  // the wording or the home folder.
  std::string tip = dirWaitTip(*task.DirWait);
  ASSERT_NE(textNode(tip), nullptr) << "the menu's heading";
  ASSERT_NE(textNode("Both tasks will change this folder at the same time"), nullptr);
  // Drawing the chip and opening its menu need no engine. It has to be in place before the "Start
  // now" click, which sends the request.
  appstate::PairedStandin engine = appstate::StartPairedStandin();
  appstate::StateTestAccess::SetAPI(*app->state, appstate::StandinClient(engine.credentials));
  click(textNode("Start now"));
  EXPECT_FALSE(app->taskDirWaitMenu);
  {
    // The click hands the request to a background thread. Joining it first makes sure the call has
    // been made before it is counted; otherwise the count could be read too early. The list is
    // cleared because a joined thread cannot be joined again.
    std::lock_guard lock(tasksMu);
    for (std::thread& t : tasks) t.join();
    tasks.clear();
  }
  // Exactly one call, with the number of the waiting task in its path.
  EXPECT_EQ(appstate::CallsTo(*engine.engine, "POST", "/api/tasks/40/go"), 1);
}

}  // namespace
}  // namespace kuvo::mac
