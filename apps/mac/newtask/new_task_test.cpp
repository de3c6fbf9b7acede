// The new-task page against the stand-in engine: the create request's exact
// bodies, the form error, the folder choices, the starter cards and the
// started toast.

#include "apps/mac/newtask/new_task.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "apps/mac/internal/appstate/standin_state_test_support.h"
#include "apps/mac/newtask/starters.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/task/task_cwd.h"
#include "apps/mac/task/task_dispatch.h"
#include "apps/mac/task/task_test_engine.h"
#include "standin/zib/engine.h"

namespace kuvo::mac {
namespace {

// The label differs from the name on purpose: a summary that reads "b-label" found the seat in the
// snapshot, while a bare "zz" shows the fallback to the name.
zibapi::Seat seat(std::string name, std::string adapter, bool lead) {
  return {.Name = name, .Label = name + "-label", .Adapter = adapter, .CanLead = lead};
}

class NewTask : public testing::taskViews {
 protected:
  void SetUp() override {
    taskViews::SetUp();
    appstate::StateTestAccess::SetAPI(*app->state, appstate::StandinClient(standin.credentials));
    // The engine has its own seat list, separate from the snapshot below. The two use the same
    // names, so a seat chosen from the snapshot is one the engine has too.
    ASSERT_TRUE(standin.engine->Data().Load(
        R"({"seats": {"seats": [{"name": "a", "canLead": true}, {"name": "b", "canLead": true},
                                {"name": "c"}]}})"));
    snap.Seats = std::make_shared<const std::vector<zibapi::Seat>>(std::vector<zibapi::Seat>{
        seat("a", "claude", true), seat("b", "codex", true), seat("c", "zoz", false)});
    // The order inside a role counts: "write" prefers b over a. A role left at its default
    // therefore resolves to b for writing, a for review and c for drafting while those seats are
    // available.
    snap.SeatRoles = {.Write = std::vector<std::string>{"b", "a"},
                      .Review = std::vector<std::string>{"a"},
                      .Draft = std::vector<std::string>{"c"}};
  }
  // The create bodies the engine received, as it received them.
  std::vector<std::string> bodies() {
    // Other requests the app makes are filtered out, so an empty result means that no task was
    // asked for. The engine's list keeps growing until ClearReceived, which is why the loops and
    // later steps clear it between checks.
    std::vector<std::string> out;
    for (const standin::zib::Call& c : standin.engine->Received()) {
      if (c.method == "POST" && c.path() == "/api/tasks") out.push_back(c.body);
    }
    return out;
  }
  // Replaces the whole status. A seat that is not named has no entry at all, which is different
  // from an entry that says disabled.
  void statusOf(const std::vector<std::pair<std::string, bool>>& seats) {
    zibapi::SeatStatusResponse status;
    status.Seats = std::vector<zibapi::SeatStatus>{};
    for (const auto& [name, disabled] : seats) {
      status.Seats->push_back({.Name = name, .Disabled = disabled, .Switchable = !disabled});
    }
    snap.SeatStatus = std::make_shared<const zibapi::SeatStatusResponse>(status);
  }

  // Views capture the fixture and read snap when a frame is drawn, so a change to snap shows from
  // the next frame() on.
  appstate::PairedStandin standin = appstate::StartPairedStandin();
  appstate::Snapshot snap;
};

// Each case changes the page's state or the snapshot and then compares the body as text, so the
// order of the keys counts as much as their values, and a key that should be left out fails the
// case when it appears.
TEST_F(NewTask, TheCreateBodyIsWrittenExactly) {
  using tune = std::function<void(App&, appstate::Snapshot&)>;
  const zibapi::ModelOption opus{
      .ID = "opus", .Label = "Opus", .Efforts = std::vector<std::string>{"high", "low"}};
  struct sample {
    const char* name;
    tune set;
    std::string body;
  };
  const std::vector<sample> cases = {
      {"default", [](App&, appstate::Snapshot&) {}, R"({"prompt":"tidy up"})"},
      {"a seat", [](App& a, appstate::Snapshot&) { a.newSeat = "b"; },
       R"({"prompt":"tidy up","seat":"b"})"},
      {"a disabled seat",
       [this](App& a, appstate::Snapshot&) {
         // A seat that the status reports as disabled is dropped from the request rather than
         // sent, and the body equals the default one.
         a.newSeat = "b";
         statusOf({{"a", false}, {"b", true}});
       },
       R"({"prompt":"tidy up"})"},
      {"a seat while the list is empty",
       [](App& a, appstate::Snapshot& s) {
         // Without a seat list there is nothing to check the choice against, so the chosen name is
         // still sent.
         a.newSeat = "b";
         s.Seats = nullptr;
       },
       R"({"prompt":"tidy up","seat":"b"})"},
      {"a model override that changes",
       [&](App& a, appstate::Snapshot& s) {
         // Seat a has no model of its own in the snapshot, so opus at low effort is a real change
         // and both keys are sent.
         a.newSeat = "a";
         a.newModel = {"a", "opus", "low"};
         s.SeatModels.Claude = std::vector<zibapi::ModelOption>{opus};
       },
       R"({"prompt":"tidy up","seat":"a","model":"opus","effort":"low"})"},
      {"a model override that does not",
       [&](App& a, appstate::Snapshot& s) {
         // The override equals what the seat already runs, opus at high effort, so neither model
         // nor effort is sent.
         a.newSeat = "a";
         a.newModel = {"a", "opus", "high"};
         // The snapshot's list is shared and const, so the case edits a copy and puts that in its
         // place.
         auto seats = *s.Seats;
         seats[0].Model = "opus";
         seats[0].Effort = "high";
         s.Seats = std::make_shared<const std::vector<zibapi::Seat>>(seats);
         s.SeatModels.Claude = std::vector<zibapi::ModelOption>{opus};
       },
       R"({"prompt":"tidy up","seat":"a"})"},
      {"roles at nobody",
       [](App& a, appstate::Snapshot&) {
         // An entry holding nullopt means nobody and is written as null. A role missing from the
         // map means its default instead.
         a.newAllow = {{"write", std::nullopt}, {"review", std::nullopt}, {"draft", std::nullopt}};
       },
       R"({"prompt":"tidy up","allow":{"write":null,"review":null,"draft":null}})"},
      {"roles mixed",
       [](App& a, appstate::Snapshot&) {
         // Once one role is set, all three are written out. Review is b as chosen, drafting is
         // nobody, and the untouched write role is filled with its first default, b.
         a.newAllow = {{"review", "b"}, {"draft", std::nullopt}};
       },
       R"({"prompt":"tidy up","allow":{"write":"b","review":"b","draft":null}})"},
      {"a role whose defaults are all unavailable",
       [this](App& a, appstate::Snapshot&) {
         // Drafting has c as its only default and c is disabled, so it becomes null. Write is a by
         // choice and review is a by default.
         statusOf({{"a", false}, {"b", false}, {"c", true}});
         a.newAllow = {{"write", "a"}};
       },
       R"({"prompt":"tidy up","allow":{"write":"a","review":"a","draft":null}})"},
      {"a chosen seat that became unavailable",
       [this](App& a, appstate::Snapshot&) {
         // The chosen b is disabled, and write becomes null rather than falling back to a, the
         // next default. The untouched roles still resolve to theirs, a and c.
         statusOf({{"a", false}, {"b", true}, {"c", false}});
         a.newAllow = {{"write", "b"}};
       },
       R"({"prompt":"tidy up","allow":{"write":null,"review":"a","draft":"c"}})"},
      {"locked with roles chosen earlier",
       [](App& a, appstate::Snapshot&) {
         // With the lock on, the body carries the makers and no "allow", although a role was
         // chosen. The maker sent is the one whose Lead list holds the chosen seat a.
         a.newSeat = "a";
         a.newAllow = {{"write", "b"}};
         a.lock.on = true;
         a.lock.options = zibapi::TaskLockOptions{.Makers = std::vector<zibapi::TaskLockChoice>{
                                                      {.Maker = "anthropic",
                                                       .Label = "Anthropic",
                                                       .Lead = std::vector<std::string>{"a"}}}};
       },
       R"({"prompt":"tidy up","seat":"a","lock":{"makers":["anthropic"]}})"},
  };
  // One fixture serves all the cases, so the snapshot and the four pieces of app state are put
  // back before each. Otherwise a status or a lock from one case would leak into the next body.
  const appstate::Snapshot base = snap;
  for (const sample& c : cases) {
    standin.engine->ClearReceived();
    snap = base;
    app->newSeat.clear();
    app->newModel = {};
    app->newAllow = {};
    app->lock = {};
    // The argument is the fixture's own snap, so cases that write through it and cases that call
    // statusOf change the same object. The reset has to come before this call.
    c.set(*app, snap);
    // The blanks and the newline around the text are trimmed, since each expected body holds just
    // "tidy up".
    app->submitTask("  tidy up \n", {}, snap);
    EXPECT_EQ(bodies(), std::vector<std::string>{c.body}) << c.name;
  }
}

// Text of only blanks counts as empty and sends nothing. With an attachment the same text is sent
// as an empty prompt, whose key is still written.
TEST_F(NewTask, BlankTextSendsNothingUnlessSomethingIsAttached) {
  app->submitTask(" \n\t", {}, snap);
  EXPECT_TRUE(bodies().empty());
  app->submitTask("  ", {"up-1"}, snap);
  EXPECT_EQ(bodies(), std::vector<std::string>{R"({"prompt":"","attachments":["up-1"]})"});
}

TEST_F(NewTask, ASecondSendWhileOneIsOnItsWayIsIgnored) {
  app->dispatch = [](std::function<void()>) {};  // the first request never returns
  app->submitTask("one", {}, snap);
  EXPECT_TRUE(app->taskCreating);
  // Work would run at once from here on, so only taskCreating, still set by the first call, can
  // stop the second. The first call's work was dropped before it reached the engine, which is why
  // no body is expected at all.
  app->dispatch = [](std::function<void()> fn) { fn(); };
  app->submitTask("one", {}, snap);
  EXPECT_TRUE(bodies().empty());
}

TEST_F(NewTask, FormErrorsReadInWords) {
  EXPECT_EQ(taskFormError("l10n:taskLockNoMaker"),
            "Locked, but no model is available for the current AI. Choose an AI first.");
  EXPECT_EQ(taskFormError("l10n:taskLockChooseSeat"), "Choose an AI first to lock to its model");
  EXPECT_EQ(taskFormError("The folder does not exist"), "The folder does not exist");
}

// The folder is not absolute and the engine refuses it. The refusal must leave the draft in the
// composer and startedTask at 0, so that the user can correct the folder and send again.
TEST_F(NewTask, ARefusedFolderShowsTheEnginesWordsAndKeepsTheDraft) {
  // Three runes: the composer asks the engine for no suggestion.
  app->newDir = "relative/dir";
  app->newDraft = "fix";
  view = [&](const orvo::ui::Context& ctx) { app->newTaskPane(ctx, snap); };
  frame();
  app->submitTask("fix", {}, snap);
  // The error arrives with the request's answer, after the first frame was drawn, so another frame
  // is needed to show it.
  frame();
  EXPECT_TRUE(shows("The folder doesn’t exist or its path isn’t absolute.")) << app->taskFormErr;
  EXPECT_EQ(app->newDraft, "fix");
  EXPECT_EQ(app->startedTask, 0);
}

TEST_F(NewTask, FoldersKeepTheSixNewestAndListTheEnginesFirst) {
  std::vector<std::string> recent;
  // Seven folders go in, each to the front, and the list is capped at six: adding /f7 pushes out
  // /f1, the oldest.
  for (int i = 1; i <= 7; ++i) recent = rememberDir(recent, "/f" + std::to_string(i));
  EXPECT_EQ(recent, (std::vector<std::string>{"/f7", "/f6", "/f5", "/f4", "/f3", "/f2"}));
  // /f5 is in both lists and appears once, at the engine's position. The remaining recent folders
  // follow in their own order, newest first.
  EXPECT_EQ(newTaskDirs({"/work", "/f5"}, recent),
            (std::vector<std::string>{"/work", "/f5", "/f7", "/f6", "/f4", "/f3", "/f2"}));
}

TEST_F(NewTask, AStartedTaskToastsForThreeSecondsAndOpensTheTask) {
  app->newDraft = "tidy the downloads";
  app->newSeat = "a";
  // A role is chosen as well as the lock, to show that it stays out of the body and is still
  // cleared once the task has started.
  app->newAllow = {{"write", "b"}};
  app->lock.on = true;
  app->lock.options = zibapi::TaskLockOptions{
      .Makers = std::vector<zibapi::TaskLockChoice>{
          {.Maker = "anthropic", .Label = "Anthropic", .Lead = std::vector<std::string>{"a"}}}};
  app->submitTask(app->newDraft, {"up-7"}, snap);
  EXPECT_EQ(bodies(), std::vector<std::string>{
                          R"({"prompt":"tidy the downloads","seat":"a","attachments":["up-7"],)"
                          R"("lock":{"makers":["anthropic"]}})"});
  ASSERT_NE(app->startedTask, 0);
  EXPECT_EQ(app->newDraft, "") << "a fresh draft";
  EXPECT_TRUE(app->newAllow.empty());
  EXPECT_FALSE(app->lock.on) << "a locked task switches the lock off";
  EXPECT_TRUE(app->lock.options.has_value()) << "its options stay";
  // The page is drawn for the first time only after the task was created, so the toast has to come
  // from state that submitTask left behind.
  view = [&](const orvo::ui::Context& ctx) { app->newTaskPane(ctx, snap); };
  frame();
  const std::string toast = "Task #" + std::to_string(app->startedTask) + " started";
  EXPECT_TRUE(shows(toast));
  // The clock is the fixture's and moves only when told to. At 2.9 seconds the toast is just
  // inside its three.
  clock.Advance(std::chrono::milliseconds(2900));
  frame();
  EXPECT_TRUE(shows(toast));
  // Kept before the press, because the click sets startedTask back to 0 while the expected
  // selection still needs the number.
  const int64_t id = app->startedTask;
  press(toast);
  EXPECT_EQ(app->sel, "task:" + std::to_string(id)) << "the click opens the new task";
  EXPECT_EQ(app->startedTask, 0);
}

TEST_F(NewTask, TheToastGoesAfterThreeSecondsWithoutAClick) {
  view = [&](const orvo::ui::Context& ctx) { app->newTaskPane(ctx, snap); };
  frame();
  app->submitTask("check this mac", {}, snap);
  frame();
  const std::string toast = "Task #" + std::to_string(app->startedTask) + " started";
  EXPECT_TRUE(shows(toast));
  // At exactly three seconds the toast is already gone, so the limit itself is not part of the
  // time shown.
  clock.Advance(std::chrono::seconds(3));
  frame();
  EXPECT_FALSE(shows(toast));
  clock.Advance(std::chrono::seconds(10));
  frame();
  EXPECT_FALSE(shows(toast)) << "it does not come back";
}

TEST_F(NewTask, StarterCards) {
  view = [&](const orvo::ui::Context& ctx) { app->startersView(ctx, snap); };
  frame();
  // A null task list means not loaded, an empty one means no tasks. Only the second may show the
  // cards, or a user who has tasks would see them until the list arrived.
  EXPECT_FALSE(shows("Tidy a folder")) << "the task list is not loaded yet";
  snap.Tasks = std::make_shared<const std::vector<zibapi::Task>>();
  frame();
  EXPECT_TRUE(shows("Tidy a folder"));
  EXPECT_TRUE(shows("Research something"));

  // The draft already has text, to show that the card replaces it rather than adding to it.
  app->newDraft = "something else";
  press("Research something");
  EXPECT_EQ(app->newDraft, starters()[3].fill);
  EXPECT_TRUE(app->focusNew);
  EXPECT_TRUE(bodies().empty()) << "the research card only fills";

  int asked = 0;
  app->pickFolder = [&](const std::string& title, const std::string&) {
    // The counter proves that the dialog was opened, since a cancelled choice leaves no other
    // trace to check.
    ++asked;
    EXPECT_EQ(title, "Choose the folder to tidy");
    return std::string();
  };
  app->newDir = "/kept";
  press("Tidy a folder");
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(app->newDir, "/kept") << "a cancelled dialog changes nothing";
  EXPECT_TRUE(bodies().empty());

  // From here the dialog returns a folder. Pressing the card sets it as the page's folder, puts it
  // first among the recent ones and sends the task with it as "cwd".
  app->pickFolder = [](const std::string&, const std::string&) { return std::string("/mess"); };
  press("Tidy a folder");
  EXPECT_EQ(app->newDir, "/mess");
  EXPECT_EQ(app->recentDirs.front(), "/mess");
  ASSERT_EQ(bodies().size(), 1u);
  EXPECT_NE(bodies()[0].find(R"("cwd":"/mess")"), std::string::npos);

  standin.engine->ClearReceived();
  app->taskCreating = true;
  // The cards read taskCreating while they are drawn, so this frame must come after the flag is
  // set for the button to be disabled when it is pressed.
  frame();
  press("Check this Mac");
  EXPECT_TRUE(bodies().empty()) << "disabled while a task is being created";
  app->taskCreating = false;

  snap.Tasks = std::make_shared<const std::vector<zibapi::Task>>(
      std::vector<zibapi::Task>{{.ID = 1, .Title = "first"}});
  frame();
  EXPECT_FALSE(shows("Tidy a folder")) << "gone after the first task";
}

TEST(DispatchRoles, TheChipSumsTheChoiceUp) {
  // The expected texts are English, so the language is fixed for as long as this object lives.
  locales::ScopedLocale english{"en"};
  appstate::Snapshot snap;
  snap.Seats = std::make_shared<const std::vector<zibapi::Seat>>(
      std::vector<zibapi::Seat>{seat("b", "codex", true)});
  snap.SeatRoles = {.Write = std::vector<std::string>{"b"}};
  struct sample {
    const char* name;
    roleAllow allow;
    bool off;
    std::string want;
  };
  // Roles missing from the map are not mentioned, and an empty map reads as the default. All three
  // at nobody collapse into one word, while two at nobody are listed one by one.
  const std::vector<sample> cases = {
      {"default", {}, false, "Default"},
      {"default while handoffs are off", {}, true, "Default (handoffs are off)"},
      {"all three at nobody",
       {{"write", std::nullopt}, {"review", std::nullopt}, {"draft", std::nullopt}},
       false,
       "None"},
      {"two at nobody",
       {{"review", std::nullopt}, {"draft", std::nullopt}},
       false,
       "No Review, No Drafting"},
      {"a seat and nobody",
       {{"write", "b"}, {"draft", std::nullopt}},
       false,
       "Coding b-label, No Drafting"},
      {"an unknown seat by its name", {{"review", "zz"}}, false, "Review zz"},
  };
  for (const sample& c : cases) {
    if (c.off) {
      zibapi::SeatStatusResponse status;
      status.Dispatch.Off = true;
      snap.SeatStatus = std::make_shared<const zibapi::SeatStatusResponse>(status);
    } else {
      // Cleared explicitly, because the snapshot is shared by the cases and the one with handoffs
      // off would otherwise affect those after it.
      snap.SeatStatus = nullptr;
    }
    EXPECT_EQ(dispatchSummary(c.allow, snap), c.want) << c.name;
  }
  // None, then Default in one role's list: two roles stay at nobody.
  roleAllow none = {{"write", std::nullopt}, {"review", std::nullopt}, {"draft", std::nullopt}};
  // nullopt alone would mean nobody, so going back to the default takes the erase flag, which
  // removes the entry. Two of three entries are left, and noDispatch no longer holds.
  roleAllow after = withRole(none, "write", std::nullopt, /*erase=*/true);
  EXPECT_FALSE(noDispatch(after));
  EXPECT_EQ(dispatchSummary(after, snap), "No Review, No Drafting");
  EXPECT_EQ(none.size(), 3u) << "the earlier map is left as it was";
}

// Without a status the choice goes by adapter, and the seat with "claude" is left out. With a
// status only Switchable decides: a comes in, c goes out, and b has no entry and is not offered.
// That c is offered at first shows that a seat need not be able to lead.
TEST(DispatchRoles, RoleListsOfferSeatsByStatus) {
  appstate::Snapshot snap;
  snap.Seats = std::make_shared<const std::vector<zibapi::Seat>>(std::vector<zibapi::Seat>{
      seat("a", "claude", true), seat("b", "codex", true), seat("c", "zoz", false)});
  auto names = [&] {
    std::vector<std::string> out;
    for (const zibapi::Seat& s : dispatchSeats(snap)) out.push_back(s.Name);
    return out;
  };
  EXPECT_EQ(names(), (std::vector<std::string>{"b", "c"})) << "no Claude seats without a status";
  zibapi::SeatStatusResponse status;
  status.Seats = std::vector<zibapi::SeatStatus>{{.Name = "a", .Switchable = true},
                                                 {.Name = "c", .Switchable = false}};
  snap.SeatStatus = std::make_shared<const zibapi::SeatStatusResponse>(status);
  EXPECT_EQ(names(), (std::vector<std::string>{"a"})) << "only the switchable ones with one";

  // A role whose default seats are all unavailable reads as None.
  status.Seats->push_back({.Name = "b", .Disabled = true});
  // The snapshot holds a copy of status made earlier, so the added entry for b reaches it only
  // through a new one.
  snap.SeatStatus = std::make_shared<const zibapi::SeatStatusResponse>(status);
  snap.SeatRoles.Draft = std::vector<std::string>{"b"};
  EXPECT_EQ(defaultRoleSeat("draft", snap), std::nullopt);
  locales::ScopedLocale english{"en"};
  EXPECT_EQ(roleSeatName(defaultRoleSeat("draft", snap), snap), "None");
}

}  // namespace
}  // namespace kuvo::mac
