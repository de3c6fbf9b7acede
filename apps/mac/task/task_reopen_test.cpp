// The task header's buttons and notes: which buttons a task gets, Close
// asking first and reaching the stand-in engine, and Reopen with the
// engine's note, which follows a language switch.

#include "apps/mac/task/task_reopen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/mac/internal/appstate/standin_state_test_support.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/task/task_test_engine.h"
#include "standin/zib/engine.h"

namespace kuvo::mac {
namespace {

// The four texts of one confirmation, in the order App::confirm receives them.
struct askedClose {
  std::string title, message, detail, yes;
};

class HeaderButtons : public testing::taskViews {
 protected:
  void SetUp() override {
    // The base set-up comes first, because the lines below already use app and its state.
    taskViews::SetUp();
    appstate::StateTestAccess::SetAPI(*app->state, appstate::StandinClient(standin.credentials));
    // The "reopen" object is the answer the engine gives for that task. Tasks 9 and 10 say the
    // conversation was not resumed, without and with a note; 11 has a note but doesn't say whether
    // it resumed; 8 has nothing prepared.
    ASSERT_TRUE(standin.engine->Data().Load(R"({"tasks": [
        {"id": 7, "status": "idle"},
        {"id": 8, "status": "closed"},
        {"id": 9, "status": "closed", "reopen": {"resumed": false}},
        {"id": 10, "status": "closed", "reopen": {"resumed": false, "note": "The old session expired."}},
        {"id": 11, "status": "closed", "reopen": {"note": "nothing said"}}]})"));
    // Takes the place of the dialog: it records what was asked and returns answer at once. That is
    // false until a test sets it, so Close is declined by default.
    app->confirm = [this](const std::string& title, const std::string& message,
                          const std::string& detail, const std::string& yes) {
      asked.push_back({title, message, detail, yes});
      return answer;
    };
  }
  void TearDown() override {
    // Background jobs hold a pointer to the app, so they have to finish before the base class
    // takes the fixture down.
    appstate::StateTestAccess::WaitIdle(*app->state);
    taskViews::TearDown();
  }
  // The header's buttons and notes of task id, as the header draws them.
  void header(int64_t id, bool found, std::string status, int64_t queued = 0) {
    // The task is a member because the view is built again by later frames, after this call has
    // returned. It is reset so that nothing carries over from the previous header.
    task = zibapi::Task{};
    task.ID = id;
    task.Status = std::move(status);
    view = [this, id, found, queued](const orvo::ui::Context& ctx) {
      app->taskHeaderButtons(ctx, id, found, queued, task);
      app->taskHeaderNotes(ctx, id, task);
    };
    frame();
  }
  // Counts every POST to the path since the engine started, not just those since the last check.
  int calls(std::string_view path) { return appstate::CallsTo(*standin.engine, "POST", path); }

  appstate::PairedStandin standin = appstate::StartPairedStandin();
  zibapi::Task task;
  std::vector<askedClose> asked;
  bool answer = false;
};

TEST_F(HeaderButtons, ATaskGetsTheButtonsOfItsState) {
  struct tc {
    std::string name;
    bool found;
    std::string status;
    bool terminal;
    std::vector<std::string> buttons;
    bool closeAsks;
  } cases[] = {
      {"a live task", true, "running", false, {"Close"}, true},
      {"a live task, terminal switched on",
       true,
       "idle",
       true,
       {"Open in Terminal", "Close"},
       true},
      {"a closed task, terminal switched on", true, "closed", true, {"Reopen"}, false},
      {"a stopped task", true, "stopped", false, {"Reopen"}, false},
      {"an unknown task", false, "", true, {"Open in Terminal", "Close"}, false},
  };
  for (const tc& c : cases) {
    app->taskPage.ShowTerminal = c.terminal;
    header(7, c.found, c.status);
    std::vector<std::string> shown;
    for (std::string label : {"Reopen", "Open in Terminal", "Close"}) {
      if (shows(label)) shown.push_back(label);
    }
    EXPECT_EQ(shown, c.buttons) << c.name;
    // The cases share one fixture, so questions from the case before are cleared. Each one is
    // declined, so no case closes task 7 for the next.
    asked.clear();
    if (shows("Close")) press("Close");
    EXPECT_EQ(asked.size(), c.closeAsks ? 1u : 0u) << c.name << ": Close is disabled otherwise";
    if (!c.found) {
      // The button is drawn but disabled. A press must neither mark a terminal as opening nor
      // reach the engine.
      press("Open in Terminal");
      EXPECT_EQ(app->taskTermOpening, 0) << c.name << ": disabled";
      EXPECT_EQ(appstate::CallsTo(*standin.engine, "GET", "/api/tasks/7/terminal"), 0) << c.name;
    }
  }
}

TEST_F(HeaderButtons, CloseAsksFirstAndWarnsOfQueuedMessages) {
  header(7, true, "idle", 2);
  press("Close");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].title, "Close task");
  EXPECT_EQ(asked[0].message, "Close this task?");
  EXPECT_EQ(asked[0].detail,
            "Work in progress stops and 2 messages waiting to go in are dropped. It stays "
            "readable under Closed.");
  EXPECT_EQ(asked[0].yes, "Close");
  EXPECT_EQ(calls("/api/tasks/7/close"), 0) << "declined: nothing happens";

  answer = true;
  header(7, true, "idle", 0);
  press("Close");
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[1].detail, "Work in progress stops. It stays readable under Closed.");
  // The count runs over both presses, so 1 also shows that the declined one sent nothing.
  EXPECT_EQ(calls("/api/tasks/7/close"), 1);
  EXPECT_EQ(closeDetail(1),
            "Work in progress stops and 1 message waiting to go in is dropped. It stays readable "
            "under Closed.");
}

TEST_F(HeaderButtons, ReopenShowsTheEnginesNoteOnThatTaskOnly) {
  const std::string fresh =
      "Could not carry on the old conversation; the task goes on in a new one.";
  // Task 9 gets the app's own sentence, as its answer has no note, while task 10 gets the engine's
  // words. Task 11 shows none: its note is ignored because the answer lacks "resumed".
  struct tc {
    int64_t id;
    std::string note;  // empty: none
  } cases[] = {
      {8, ""},
      {9, fresh},
      {10, "The old session expired."},
      {11, ""},
  };
  for (const tc& c : cases) {
    header(c.id, true, "closed");
    press("Reopen");
    EXPECT_EQ(app->taskReopening, 0) << c.id;
    EXPECT_EQ(calls("/api/tasks/" + std::to_string(c.id) + "/reopen"), 1) << c.id;
    // Drawn again as idle, the state of a reopened task: the Reopen button gives way to the live
    // ones, and the note must show beside them.
    header(c.id, true, "idle");
    if (c.note.empty()) {
      EXPECT_TRUE(app->taskReopenNote.empty()) << c.id;
    } else {
      EXPECT_TRUE(shows(c.note)) << c.id;
    }
  }
  header(8, true, "idle");
  EXPECT_FALSE(shows("The old session expired.")) << "task 10's note stays on its page";
}

TEST_F(HeaderButtons, TheReopenNoteAndButtonsFollowALanguageSwitch) {
  header(9, true, "closed");
  press("Reopen");
  header(9, true, "idle");
  ASSERT_TRUE(shows("Could not carry on the old conversation; the task goes on in a new one."));
  {
    locales::ScopedLocale chinese{"zh-Hans"};
    // Only a new frame, with no second reopen: the note made under English has to come out in
    // Chinese from what is already stored.
    frame();
    EXPECT_TRUE(shows(appstate::CatalogText("taskReopenNewConversation")));
    EXPECT_TRUE(shows(appstate::CatalogText("taskHeaderClose")));
    EXPECT_FALSE(shows("Close"));
  }
}

}  // namespace
}  // namespace kuvo::mac
