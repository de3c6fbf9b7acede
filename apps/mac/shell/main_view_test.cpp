// The main view's gates, columns, alert bars and right pane, built in frames
// of a toolkit engine over a recording host, with doubles of the pages.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "apps/mac/internal/appstate/state_test_support.h"
#include "apps/mac/locales/messages.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/shell/app_test_support.h"
#include "apps/mac/views/palette.h"
#include "orvo/ui/core/element.h"
#include "orvo/ui/core/frame_test_support.h"
#include "orvo/ui/core/node.h"

namespace kuvo::mac {
namespace {

namespace ui = orvo::ui;
using appstate::Connection;
using testing::appFixture;

class MainView : public appFixture {
 protected:
  void SetUp() override {
    appFixture::SetUp();
    make();
    rt = ui::frametest::testRuntime(
        [this](ui::context& c) {
          app->mainView(ui::makeContext(&c));
          root = c.root;
        },
        host);
  }
  // One frame at connection state c.
  void frame(Connection c) {
    app->state->setConnection(c, "");
    reached->clear();
    app->ghosts.clear();
    rt->runFrame();
  }
  // Whether the frame drew the navigation column (its new-task row).
  bool columns() { return drew(locales::NavNewTask()); }
  ui::node* first() { return root == nullptr ? nullptr : root->first; }
  // Whether the last frame drew an element with exactly this text.
  bool drew(const std::string& text) {
    std::function<bool(ui::node*)> find = [&](ui::node* n) {
      for (; n != nullptr; n = n->next) {
        if (n->text == text || find(n->first)) return true;
      }
      return false;
    };
    return find(root);
  }
  // Whether the last frame drew the feedback form, which the report modals
  // show over whatever the window shows.
  bool feedbackShown() {
    bool found = false;
    std::function<void(const ui::node*)> walk = [&](const ui::node* n) {
      for (; n != nullptr && !found; n = n->next) {
        if (n->extra().label == locales::ReportFeedback()) found = true;
        walk(n->first);
      }
    };
    for (const ui::node* r : {root, rt->c.overlayRoot()}) {
      if (r != nullptr) walk(r->first);
    }
    return found;
  }
  void openFeedbackForm() {
    app->reports = "https://reports.example/";
    app->rep.feedbackOpen = true;
  }

  ui::frametest::recordingHost host;
  std::unique_ptr<ui::engine> rt;
  ui::node* root = nullptr;
};

TEST_F(MainView, EachConnectionStateHasItsGateOrTheColumns) {
  struct {
    Connection state;
    bool columns;
    std::string shows;  // what the gate draws; empty: nothing to look for
  } cases[] = {
      {Connection::Starting, false, ""},
      {Connection::Unpaired, false, locales::PairingConnecting()},
      {Connection::Waiting, false, locales::PairingConnecting()},
      {Connection::Connecting, true, ""},
      {Connection::Online, true, ""},
      {Connection::Reconnecting, true, ""},
      {Connection::Expired, false, locales::PairingRevoked()},
      {Connection::Disabled, false, locales::LockedRemovedTitle()},
  };
  for (const auto& c : cases) {
    frame(c.state);
    EXPECT_EQ(columns(), c.columns) << static_cast<int>(c.state);
    if (!c.shows.empty()) {
      EXPECT_TRUE(drew(c.shows)) << static_cast<int>(c.state);
    }
  }
  // Starting: one empty column in the ground colour, nothing else.
  frame(Connection::Starting);
  ASSERT_NE(first(), nullptr);
  EXPECT_EQ(first()->bg, themes()[0].light.ground);
  EXPECT_EQ(first()->first, nullptr);
  EXPECT_EQ(first()->next, nullptr);
}

TEST_F(MainView, AGateAnswersAPendingQuestionWithNoUnlessSettingsAreInFront) {
  std::vector<bool> answers;
  auto ask = [&] {
    app->asking = question{.answer = [&](bool yes) { answers.push_back(yes); }};
    app->askingOpen = true;
  };
  ask();
  frame(Connection::Online);
  EXPECT_TRUE(answers.empty());
  frame(Connection::Unpaired);
  EXPECT_EQ(answers, std::vector<bool>{false});
  ask();
  app->settingsFront = true;
  frame(Connection::Unpaired);
  EXPECT_EQ(answers, std::vector<bool>{false});
  // The sign-in gate answers it even then.
  app->cloud = std::make_shared<cloudState>();  // signed out
  frame(Connection::Online);
  EXPECT_FALSE(columns());
  EXPECT_TRUE(drew(locales::CloudSignInTitle())) << "the sign-in gate";
  EXPECT_EQ(answers, (std::vector<bool>{false, false}));
  EXPECT_TRUE(app->signedOut.load());
}

TEST_F(MainView, TheAgreementGateComesFirstAndAnswersAPendingQuestionWithNo) {
  std::vector<bool> answers;
  app->asking = question{.answer = [&](bool yes) { answers.push_back(yes); }};
  app->askingOpen = true;
  app->agreement = std::make_shared<agreementGate>("");
  openFeedbackForm();
  frame(Connection::Online);
  EXPECT_FALSE(columns());
  EXPECT_EQ(answers, std::vector<bool>{false});
  EXPECT_TRUE(feedbackShown()) << "the report modals show over the gate";
  (void)app->agreement->agree(clock.Now());
  frame(Connection::Online);
  EXPECT_TRUE(columns());
}

TEST_F(MainView, TheRightPaneFollowsTheSelection) {
  struct {
    const char* sel;
    std::string shows;
  } cases[] = {
      {"app:english", locales::AppsMissing()},
      {"highlights", locales::HighlightsSubtitle()},
      // A task the state model has not loaded yet: its page, titled by number.
      {"task:7", locales::TaskHeaderTask(7)},
      {"chat", locales::ChatHistory()},
      // A session the snapshot does not hold.
      {"session:a1", locales::SessionsUnavailable()},
      // The review router, before the to-dos arrived, says where review lives.
      {"review:3", locales::ReviewLocalOnly()},
  };
  for (const auto& c : cases) {
    app->sel = c.sel;
    frame(Connection::Online);
    EXPECT_TRUE(columns()) << c.sel;
    EXPECT_TRUE(drew(c.shows)) << c.sel;
  }
  // "new" and any other selection show the new-task page: its composer,
  // keyed "new", is drawn.
  for (const char* sel : {"new", "anything"}) {
    app->sel = sel;
    app->ghosts.clear();
    frame(Connection::Online);
    EXPECT_TRUE(app->ghosts.contains("new")) << sel;
  }
}

TEST_F(MainView, SharedModalsDrawInTheirOrderOnlyWhileSettingsAreNotInFront) {
  // The team rule dialog at its first step.
  app->teamForm.open = true;
  const std::string ruleTitle = locales::TeamRuleTitle();
  // A signed-in account with a device waiting for the new-device dialog.
  app->cloud = std::make_shared<cloudState>();
  app->cloud->session = cloud::Session{.Account = "a1", .Device = "d1"};
  app->cloud->allow = zibapi::CloudPending{.Device = "pd-1", .Name = "Ann's iPhone"};
  app->cloud->allowOpen = true;
  const std::string joined = locales::CloudDeviceJoined("Ann's iPhone");
  openFeedbackForm();
  frame(Connection::Online);
  EXPECT_TRUE(drew(ruleTitle));
  EXPECT_TRUE(drew(joined));
  EXPECT_TRUE(feedbackShown());
  app->settingsFront = true;
  frame(Connection::Online);
  EXPECT_FALSE(drew(ruleTitle));
  EXPECT_FALSE(drew(joined));
  EXPECT_FALSE(feedbackShown());
  // A gate replaces the columns and their modals; the report modals stay.
  app->settingsFront = false;
  frame(Connection::Unpaired);
  EXPECT_FALSE(drew(ruleTitle));
  EXPECT_TRUE(feedbackShown());
}

TEST_F(MainView, ASkillPlanIsCancelledOnlyWhileSettingsAreClosed) {
  auto planned = [this] { return app->state->Snapshot().Skills.Plan.has_value(); };
  appstate::StateTestAccess::SetSkillPlan(*app->state, zibapi::SkillPlan{.ID = "plan-1"});
  app->settingsOpen = true;
  frame(Connection::Online);
  EXPECT_TRUE(planned()) << "the settings window shows the plan";
  app->settingsOpen = false;
  frame(Connection::Online);
  EXPECT_FALSE(planned());
}

TEST_F(MainView, AlertBarsAreAmberForWarningsAndDangerOtherwise) {
  app->state->HandleFrame(
      base::Background(), "alerts",
      R"({"alerts":[{"key":"a","level":"warn","title":"Disk","fix":"Free space"},
                    {"key":"b","level":"error","title":"Login","fix":"Sign in"}]})");
  frame(Connection::Online);
  const palette& p = themes()[0].light;
  ASSERT_NE(first(), nullptr);
  ui::node* bars = first()->first;
  ASSERT_NE(bars, nullptr);
  ui::node* bar = bars->first;
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->bg, p.amber);
  ASSERT_NE(bar->next, nullptr);
  EXPECT_EQ(bar->next->bg, p.danger);
  EXPECT_EQ(bar->next->next, nullptr);
  // Then the row of the three columns.
  ASSERT_NE(bars->next, nullptr);
  EXPECT_EQ(bars->next->next, nullptr);
}

TEST_F(MainView, ACardFocusEndsOnceItsTimeIsOver) {
  app->focusEventID = 41;
  app->focusArmed = true;
  app->focusUntil = clock.Now() + std::chrono::seconds(2);
  frame(Connection::Online);
  EXPECT_EQ(app->focusEventID, 41);
  clock.Advance(std::chrono::seconds(2));
  frame(Connection::Online);
  EXPECT_EQ(app->focusEventID, 41);  // not past it yet
  clock.Advance(std::chrono::milliseconds(1));
  frame(Connection::Online);
  EXPECT_EQ(app->focusEventID, 0);
  EXPECT_FALSE(app->focusArmed);
}

// A done task folds under Earlier by the clock alone: the window asks for a
// frame at each instant its texts or groups read otherwise, and for none
// sooner, so the fold shows without any other change drawing it.
TEST_F(MainView, ADoneTaskFoldsUnderEarlierInTheFrameTheWindowAskedFor) {
  using std::chrono::hours;
  using std::chrono::milliseconds;
  using std::chrono::minutes;
  rt->clock = &clock;
  const base::TimePoint createdAt = clock.Now() - hours(23) - minutes(30);
  zibapi::Task done;
  done.ID = 1;
  done.Title = "Tidy README";
  done.Status = "idle";
  done.DisplayState = "done";
  done.CreatedAt = std::chrono::duration_cast<milliseconds>(createdAt.time_since_epoch()).count();
  appstate::StateTestAccess::SetLists(
      *app->state, std::make_shared<const std::vector<zibapi::Task>>(std::vector{done}), nullptr);
  const std::string earlier = locales::NavEarlierCount(1);
  // The row's "23h ago" reads "1d ago" a day after the task; the task
  // folds once that day has passed.
  const base::TimePoint dayOld = createdAt + hours(24);
  const base::TimePoint folds = dayOld + milliseconds(1);

  frame(Connection::Online);
  ASSERT_TRUE(drew("Tidy README"));
  EXPECT_FALSE(drew(earlier));
  ASSERT_FALSE(host.afterTimers.empty());
  EXPECT_EQ(host.afterTimers.back(), dayOld) << "no frame is asked for before then";

  clock.Advance(dayOld - clock.Now());
  frame(Connection::Online);
  EXPECT_TRUE(drew("Tidy README")) << "not yet past the day";
  EXPECT_FALSE(drew(earlier));
  ASSERT_FALSE(host.afterTimers.empty());
  EXPECT_EQ(host.afterTimers.back(), folds);

  clock.Advance(folds - clock.Now());
  frame(Connection::Online);
  EXPECT_TRUE(drew(earlier));
  EXPECT_FALSE(drew("Tidy README")) << "the fold starts closed";
  EXPECT_FALSE(app->relativeTurn) << "nothing left on screen reads otherwise later";
}

// The Sessions group's times, and the open session's subtitle, ask for a
// frame only at the instant one reads otherwise: "2h ago" holds until the
// third hour, and a date shown past the week holds for good, so the window
// rests until then.
TEST_F(MainView, ASessionsTimeAsksForAFrameOnlyWhenItReadsOtherwise) {
  using std::chrono::days;
  using std::chrono::hours;
  using std::chrono::milliseconds;
  using std::chrono::minutes;
  rt->clock = &clock;
  // The pages' own fetches wait, and with them any retry they would time.
  holdDispatch();
  // No terminal is read for the open session: its page's words are looked at.
  app->terminalHidden = true;
  const base::TimePoint now = clock.Now();
  struct {
    base::Duration age;
    bool open;             // the session's page is shown
    base::TimePoint next;  // unset: no frame at all
  } cases[] = {
      {hours(2) + minutes(30), false, now + minutes(30)},
      {days(10), false, base::TimePoint{}},
      {hours(2) + minutes(30), true, now + minutes(30)},
      {days(10), true, base::TimePoint{}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::chrono::duration_cast<minutes>(c.age).count());
    SCOPED_TRACE(c.open ? "page open" : "page closed");
    zibapi::OwnerSession session;
    session.ID = "00000000000000a1";
    session.Agent = "claude";
    session.State = "done";
    session.Title = "Port the parser";
    session.Since =
        std::chrono::duration_cast<milliseconds>((now - c.age).time_since_epoch()).count();
    appstate::StateTestAccess::SetOwnerSessions(*app->state, {session});
    app->sel = c.open ? "session:" + session.ID : "new";
    frame(Connection::Online);
    ASSERT_TRUE(drew("Port the parser"));
    ASSERT_FALSE(host.afterTimers.empty());
    EXPECT_EQ(host.afterTimers.back(), c.next);
  }
}

// A running task's row asks for a frame only when its line reads otherwise:
// "Still working" holds until the half hour without activity, the quiet
// note then counts whole minutes, and without a known last activity the
// line holds for good.
TEST_F(MainView, ARunningTasksRowAsksForAFrameOnlyWhenItsLineReadsOtherwise) {
  using std::chrono::days;
  using std::chrono::hours;
  using std::chrono::milliseconds;
  using std::chrono::minutes;
  using std::chrono::seconds;
  rt->clock = &clock;
  holdDispatch();
  const base::TimePoint now = clock.Now();
  auto ms = [](base::TimePoint t) {
    return std::chrono::duration_cast<milliseconds>(t.time_since_epoch()).count();
  };
  struct {
    base::Duration quiet;  // 0: no activity known
    std::string line;
    base::TimePoint next;  // unset: no frame at all
  } cases[] = {
      {minutes(5), locales::TaskGroupsWorking(), now + minutes(25)},
      {hours(4) + seconds(20), locales::TaskGroupsQuiet(locales::FormatHours(4)),
       now + seconds(40)},
      {base::Duration{}, locales::TaskGroupsWorking(), base::TimePoint{}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    zibapi::Task task;
    task.ID = 1;
    task.Title = "Port the parser";
    task.Status = "running";
    task.DisplayState = "working";
    // Created long ago: the row's own time shows a date and holds.
    task.CreatedAt = ms(now - days(10));
    task.TurnAt = c.quiet == base::Duration{} ? 0 : ms(now - c.quiet);
    appstate::StateTestAccess::SetLists(
        *app->state, std::make_shared<const std::vector<zibapi::Task>>(std::vector{task}), nullptr);
    app->sel = "new";
    frame(Connection::Online);
    ASSERT_TRUE(drew("Port the parser"));
    EXPECT_TRUE(drew(c.line));
    ASSERT_FALSE(host.afterTimers.empty());
    EXPECT_EQ(host.afterTimers.back(), c.next);
  }
}

TEST_F(MainView, EveryBuildStampsTheWatchdogAndOffersTheDrafts) {
  clock.Advance(std::chrono::seconds(1));
  app->stateChanged();
  EXPECT_GT(app->frames.held(clock.Now() + std::chrono::seconds(1)), base::Duration(0));
  frame(Connection::Online);
  EXPECT_EQ(app->frames.held(clock.Now()), base::Duration(0));
  EXPECT_EQ(app->imageFrame, 1);
  app->drafts->flush();
  EXPECT_EQ(read(pref("drafts.json")), "{}");
}

}  // namespace
}  // namespace kuvo::mac
