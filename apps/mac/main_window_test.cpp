// The main window and the application's listeners, over the framework's test
// backend: what the listeners do, closing and reopening, notification clicks
// and the start-up order around the first-run guide.

#include <gtest/gtest.h>

#include <thread>

#include "apps/mac/app.h"
#include "apps/mac/app_test_support.h"
#include "apps/mac/internal/appstate/state_test_support.h"
#include "base/std_log.h"
#include "orvo/events.h"
#include "orvo/window/window.h"
#include "orvo/window/window_test_support.h"

namespace kuvo::mac {
namespace {

using appstate::Connection;
using testing::appFixture;

// Runs the application over a test framework. waitFor polls with no time limit, so a test may wait
// just for a state that is sure to come.
class MainWindow : public appFixture {
 protected:
  // Waits until the state model reaches connection state c.
  void waitFor(Connection c) {
    while (app->state->Snapshot().Connection != c) std::this_thread::yield();
  }

  orvo::testing::WindowApp framework;
};

TEST_F(MainWindow, TheListenersInTheirOrderAndWhatTheyDo) {
  make();
  app->registerListeners();
  orvo::ApplicationLists& lists = framework.app().lists();
  // Exactly one listener per list: a second registration would show as 2 and make each event act
  // twice.
  EXPECT_EQ(lists.onWindowAllClosed.len(), 1u);
  EXPECT_EQ(lists.onActivate.len(), 1u);
  EXPECT_EQ(lists.onBeforeQuit.len(), 1u);
  EXPECT_EQ(lists.onWillQuit.len(), 1u);
  EXPECT_EQ(lists.onNotificationClick.len(), 1u);
  EXPECT_EQ(lists.onOpenURL.len(), 1u);
  EXPECT_EQ(lists.onDidBecomeActive.len(), 1u);
  EXPECT_EQ(lists.onDidResignActive.len(), 1u);
  framework.runWith([&] {
    // Activation with a window already visible must not create the main window; without one it
    // creates and shows it.
    lists.onActivate.fire(/*windowVisible=*/true);
    EXPECT_EQ(app->mainWindow(), nullptr);
    lists.onActivate.fire(/*windowVisible=*/false);
    ASSERT_NE(app->mainWindow(), nullptr);
    EXPECT_TRUE(app->mainWindow()->IsVisible());

    orvo::QuitEvent quit;
    EXPECT_FALSE(app->quittingNow());
    lists.onBeforeQuit.fire(quit);
    EXPECT_TRUE(app->quittingNow());

    // Drafts are on disk when the will-quit listener returns, after a write
    // that was already under way.
    app->chatDraft = "first";
    app->keepDrafts();
    app->chatDraft = "typed just now";
    lists.onWillQuit.fire(quit);
    EXPECT_EQ(read(pref("drafts.json")), R"({"chat":"typed just now"})");
  });
}

TEST_F(MainWindow, ACloseOutsideAQuitHidesTheWindowAndOpenMainShowsTheSameOne) {
  make();
  framework.runWith([&] {
    app->createMainWindow();
    std::shared_ptr<orvo::Window> w = app->mainWindow();
    // The second call must leave the first window in place, so the pointer read before it stays
    // the current one.
    app->createMainWindow();
    EXPECT_EQ(app->mainWindow(), w);
    w->Show();
    w->Close();
    EXPECT_FALSE(w->IsVisible());
    EXPECT_FALSE(w->IsDestroyed());
    app->openMain();
    EXPECT_EQ(app->mainWindow(), w);
    EXPECT_TRUE(w->IsVisible());
    // The same Close now destroys the window, because OnClose returns before it prevents the
    // default.
    app->setQuitting(true);
    w->Close();
    EXPECT_TRUE(w->IsDestroyed());
  });
}

TEST_F(MainWindow, UiUpdateIsAsynchronousOnceTheMainWindowExists) {
  make();
  bool ran = false;
  framework.runWith([&] {
    app->createMainWindow();
    app->uiUpdate([&] { ran = true; });
    // The work must not have run inside the uiUpdate call; the step queued with later comes after
    // it and sees the result.
    EXPECT_FALSE(ran);
    framework.later([&] { EXPECT_TRUE(ran); });
  });
}

// The doubles write what they are asked to do into `did`, in order, so a case checks both the
// actions and their sequence. They do not touch sel, which is why the task case still expects
// "new": the recorded selectTask takes the place of setting sel.
TEST_F(MainWindow, NotificationClicksOpenTheirPages) {
  std::vector<std::string> did;
  parts.clearNotifications = [&] { did.push_back("clear"); };
  parts.notifiedTask = [](const std::string& id) -> int64_t {
    // "zib-task:" is 9 characters long, so "zib-task:7" gives 7; the session prefix below is 12
    // long, and "zib-session:a1" gives "a1".
    return id.starts_with("zib-task:") ? std::stoll(id.substr(9)) : 0;
  };
  parts.notifiedSession = [](const std::string& id) {
    return id.starts_with("zib-session:") ? id.substr(12) : std::string();
  };
  parts.selectTask = [&](int64_t id) { did.push_back("task " + std::to_string(id)); };
  parts.selectCard = [&](const appstate::Card& c) { did.push_back("card " + c.Key()); };
  parts.showSession = [&](const std::string& id) { did.push_back("session " + id); };
  make();
  // Clearing notifications and opening the window on a page click depend on this flag; without it
  // the expected "clear" would be missing.
  app->desktop = true;
  appstate::Card pending;
  pending.Item.Target = "approval";
  pending.Item.ID = "ap-1";
  // Has to be at least 1, or focusCard returns before it opens anything. The card's key comes out
  // as "a:ap-1", which the card case below names.
  pending.Item.EventID = 41;
  appstate::StateTestAccess::SetPending(*app->state, {pending}, /*ready=*/true, /*frameCount=*/1);
  struct {
    const char* id;
    std::vector<std::string> did;
    const char* sel;
    bool shown;
  } cases[] = {
      {"zib-test:1", {"clear"}, "new", true},
      {"circle:abc", {"clear"}, "new", true},
      {"zib-chat:5", {"clear"}, "chat", true},
      {"zib-task:7", {"clear", "task 7"}, "new", true},
      {"zib-session:a1", {"clear", "session a1"}, "new", true},
      {"zib-card:a:ap-1", {"clear", "card a:ap-1"}, "new", true},
      {"zib-card:a:gone", {"clear"}, "new", true},  // no longer pending: only opens
      {"something-else", {}, "new", false},
  };
  // Declared before it is assigned so that the lambda can call itself. It is captured by
  // reference, as is w, so both have to outlive runWith.
  std::function<void(size_t)> click;
  std::shared_ptr<orvo::Window> w;
  // One click per step: uiUpdate's work runs on the UI thread after it.
  click = [&](size_t i) {
    if (i == std::size(cases)) return;
    const auto& c = cases[i];
    // Each case starts from a hidden window, the "new" page and an empty record, so a visible
    // window afterwards is the work of this click.
    w->Hide();
    app->sel = "new";
    did.clear();
    app->notificationClicked(c.id);
    // The index is copied because the click call has returned by the time this runs. The next
    // click starts after these checks, so two cases never share `did`.
    framework.later([&, i] {
      const auto& c = cases[i];
      EXPECT_EQ(did, c.did) << c.id;
      EXPECT_EQ(app->sel, c.sel) << c.id;
      EXPECT_EQ(w->IsVisible(), c.shown) << c.id;
      click(i + 1);
    });
  };
  framework.runWith([&] {
    app->createMainWindow();
    w = app->mainWindow();
    click(0);
  });
}

// Notes that it was begun and never ends by itself; the test ends the guide by calling the onDone
// it captured.
class guideDouble final : public firstRunGuide {
 public:
  void Begin(const base::Context&) override { begun = true; }
  bool begun = false;
};

TEST_F(MainWindow, WithAFirstRunGuideTheStateModelStartsWhenTheGuideIsDone) {
  auto guide = std::make_shared<guideDouble>();
  std::function<void()> done;
  parts.firstRunNeeded = [] { return true; };
  parts.newFirstRun = [&](std::function<void()>, std::function<void()> onDone) {
    done = std::move(onDone);
    return guide;
  };
  make();
  framework.runWith([&] {
    app->ready();
    EXPECT_TRUE(guide->begun);
    ASSERT_NE(app->mainWindow(), nullptr);
    // The model must still be at Starting while the guide runs. Calling done is what lets it go on
    // to Unpaired, so the order here is the point of the test.
    EXPECT_EQ(app->state->Snapshot().Connection, Connection::Starting);
    done();
    waitFor(Connection::Unpaired);
  });
}

TEST_F(MainWindow, WithoutAGuideTheStateModelStartsAfterTheMainWindow) {
  parts.firstRunNeeded = [] { return false; };
  parts.newFirstRun = [](std::function<void()>, std::function<void()>) {
    // The hook is filled so that a needless call fails the test; an empty hook could not tell
    // whether a guide was asked for.
    ADD_FAILURE() << "no guide is made when none is needed";
    return std::shared_ptr<firstRunGuide>();
  };
  make();
  framework.runWith([&] {
    app->ready();
    ASSERT_NE(app->mainWindow(), nullptr);
    // Reaching Unpaired without any done call shows that ready started the model itself.
    waitFor(Connection::Unpaired);
  });
}

TEST(NewApp, ALogStoreThatFailsToOpenIsSaidOnceAndLeftOut) {
  std::vector<std::string> lines;
  // The earlier output is kept and put back right after newApp, before the checks, because the
  // replacement writes into a local vector.
  base::WriteFunc previous =
      base::SetLogOutput([&](std::string_view line) { lines.emplace_back(line); });
  members parts;
  parts.logDir = [] { return std::string("/nowhere"); };
  parts.logBuild = [] { return std::string("Kuvo test"); };
  parts.openLogs = [](const std::string&, const std::string&,
                      const std::string&) -> base::Result<std::shared_ptr<logStore>> {
    return base::Fail(base::Error::New("mkdir /nowhere: permission denied"));
  };
  parts.newCloudState = [] { return std::shared_ptr<cloudState>(); };
  std::unique_ptr<App> app = newApp(parts);
  base::SetLogOutput(previous);
  EXPECT_EQ(app->logs, nullptr);
  // With no log store the frame watchdog reports that it did not start, yet the application object
  // is still made.
  EXPECT_FALSE(app->startWatchFrames());
  EXPECT_TRUE(app->desktop);
  int said = 0;
  for (const std::string& line : lines) {
    // Adds 1 for a line holding the message and 0 otherwise. Counting matches rather than all
    // lines leaves room for other messages, such as those about absent members.
    said += line.find("kuvo: logs: mkdir /nowhere: permission denied") != std::string::npos;
  }
  EXPECT_EQ(said, 1);
}

}  // namespace
}  // namespace kuvo::mac
