// The main window and the application's listeners, over the framework's test
// backend: what the listeners do, closing and reopening, notification clicks
// and the start-up order around the first-run guide.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "apps/mac/internal/appstate/state_test_support.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/shell/app_test_support.h"
#include "base/std_log.h"
#include "base/testing/patience.h"
#include "orvo/events.h"
#include "orvo/internal/platform/testbackend/test_backend.h"
#include "orvo/internal/platform/testbackend/test_window.h"
#include "orvo/window/window.h"
#include "orvo/window/window_test_support.h"

namespace kuvo::mac {
namespace {

using appstate::Connection;
using testing::appFixture;

class MainWindow : public appFixture {
 protected:
  // Waits until the state model reaches connection state c.
  void waitFor(Connection c) {
    ASSERT_TRUE(base::testing::Eventually([&] { return app->state->Snapshot().Connection == c; }));
  }

  // Clicks the notifications ids one at a time on a new main window, each
  // from a hidden window once reset has run, and checks each after the work
  // its click posted: uiUpdate's work runs on the UI thread after the click.
  void clickEach(const std::vector<std::string>& ids, const std::function<void()>& reset,
                 const std::function<void(size_t)>& check) {
    std::function<void(size_t)> click = [&](size_t i) {
      if (i == ids.size()) return;
      app->mainWindow()->Hide();
      reset();
      app->notificationClicked(ids[i]);
      framework.later([&, i] {
        check(i);
        click(i + 1);
      });
    };
    framework.runWith([&] {
      app->createMainWindow();
      click(0);
    });
  }

  orvo::testing::WindowApp framework;
};

TEST_F(MainWindow, TheListenersInTheirOrderAndWhatTheyDo) {
  make();
  app->registerListeners();
  orvo::ApplicationLists& lists = framework.app().lists();
  EXPECT_EQ(lists.onWindowAllClosed.len(), 1u);
  EXPECT_EQ(lists.onActivate.len(), 1u);
  EXPECT_EQ(lists.onBeforeQuit.len(), 1u);
  EXPECT_EQ(lists.onWillQuit.len(), 1u);
  EXPECT_EQ(lists.onNotificationClick.len(), 1u);
  EXPECT_EQ(lists.onOpenURL.len(), 1u);
  EXPECT_EQ(lists.onDidBecomeActive.len(), 1u);
  EXPECT_EQ(lists.onDidResignActive.len(), 1u);
  framework.runWith([&] {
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
    app->createMainWindow();
    EXPECT_EQ(app->mainWindow(), w);
    w->Show();
    app->taskTermErrID = 7;
    app->taskTermErr = "no terminal";
    w->Close();
    EXPECT_FALSE(w->IsVisible());
    EXPECT_FALSE(w->IsDestroyed());
    EXPECT_EQ(app->taskTermErrID, 0);
    EXPECT_EQ(app->taskTermErr, "");
    EXPECT_TRUE(app->terminalHidden);
    app->openMain();
    EXPECT_EQ(app->mainWindow(), w);
    EXPECT_TRUE(w->IsVisible());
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
    EXPECT_FALSE(ran);
    framework.later([&] { EXPECT_TRUE(ran); });
  });
}

TEST_F(MainWindow, NotificationClicksOpenTheirPages) {
  make();
  app->desktop = true;
  appstate::Card pending;
  pending.Item.Target = "approval";
  pending.Item.ID = "ap-1";
  pending.Item.EventID = 41;
  appstate::StateTestAccess::SetPending(*app->state, {pending}, /*ready=*/true, /*frameCount=*/1);
  struct {
    const char* id;
    std::vector<std::string> did;
    const char* sel;
    bool shown;
  } cases[] = {
      {"zib-test:1", {}, "new", true},
      {"circle:abc", {}, "new", true},
      {"zib-chat:5", {}, "chat", true},
      {"zib-task:7:done:r", {}, "task:7", true},
      // The snapshot holds no such session: the window opens on its own.
      {"zib-session:abc:1700", {}, "new", true},
      // A card without a task opens Highlights.
      {"zib-card:a:ap-1", {}, "highlights", true},
      // No longer pending: only opens the window.
      {"zib-card:a:gone", {}, "new", true},
      {"zib-task:0:done:r", {}, "new", false},
      {"something-else", {}, "new", false},
  };
  auto did = [&] { return reached->of({"clearNotifications", "notifiedTask", "notifiedSession"}); };
  std::vector<std::string> ids;
  for (const auto& c : cases) ids.emplace_back(c.id);
  clickEach(
      ids,
      [&] {
        app->sel = "new";
        reached->clear();
      },
      [&](size_t i) {
        const auto& c = cases[i];
        EXPECT_EQ(did(), c.did) << c.id;
        EXPECT_EQ(app->sel, c.sel) << c.id;
        EXPECT_EQ(app->mainWindow()->IsVisible(), c.shown) << c.id;
      });
}

// A card's notification chooses that card, also where one event shows
// several (the questions of one card) and where the card names no event.
TEST_F(MainWindow, ACardNotificationChoosesItsOwnCard) {
  make();
  app->desktop = true;
  auto question = [](int64_t index, int64_t event) {
    appstate::Card card;
    card.Item.Target = "question";
    card.Item.ID = "qs";
    card.Item.Index = index;
    card.Item.EventID = event;
    return card;
  };
  appstate::Card unevented = question(0, 0);
  unevented.Item.ID = "bare";
  appstate::StateTestAccess::SetPending(*app->state, {question(0, 50), question(1, 50), unevented},
                                        /*ready=*/true, /*frameCount=*/1);
  const std::vector<std::string> ids = {
      "zib-card:q:qs:1",  // not the first card of its event
      "zib-card:q:bare:0",
  };
  const std::vector<std::string> chosen = {"q:qs:1", "q:bare:0"};
  clickEach(
      ids, [&] { app->selectNew(); },
      [&](size_t i) {
        EXPECT_EQ(app->selCard, chosen[i]) << ids[i];
        EXPECT_TRUE(app->mainWindow()->IsVisible()) << ids[i];
      });
}

// A reply's notification leaves the page it finds as every other page change
// does: the card chosen there is no longer the column's current row.
TEST_F(MainWindow, AReplyNotificationLeavesTheChosenCard) {
  make();
  app->desktop = true;
  appstate::Card pending;
  pending.Item.Target = "approval";
  pending.Item.ID = "ap-1";
  pending.Item.EventID = 41;
  appstate::StateTestAccess::SetPending(*app->state, {pending}, /*ready=*/true, /*frameCount=*/1);
  framework.runWith([&] {
    app->createMainWindow();
    app->selectCard(pending);
    ASSERT_EQ(app->navCurrent(), "card:a:ap-1");
    app->notificationClicked("zib-chat:5");
    framework.later([&] {
      EXPECT_EQ(app->sel, "chat");
      EXPECT_EQ(app->selCard, "");
      EXPECT_EQ(app->navCurrent(), "chat");
    });
  });
}

TEST_F(MainWindow, ShowSessionSelectsOnlyASessionTheSnapshotHolds) {
  make();
  zibapi::OwnerSession held;
  held.ID = "a1";
  appstate::StateTestAccess::SetOwnerSessions(*app->state, {held});
  framework.runWith([&] {
    app->createMainWindow();
    app->showSession("gone");
    app->showSession("a1");
    framework.later([&] { EXPECT_EQ(app->sel, "session:a1"); });
  });
}

TEST_F(MainWindow, OpenNewTaskSelectsTheNewTaskPageAndAsksForItsField) {
  make();
  app->sel = "chat";
  framework.runWith([&] {
    app->openNewTask();
    ASSERT_NE(app->mainWindow(), nullptr);
    EXPECT_TRUE(app->mainWindow()->IsVisible());
    framework.later([&] {
      EXPECT_EQ(app->sel, "new");
      EXPECT_TRUE(app->focusNew);
    });
  });
}

// A right-pane page that only notes its calls.
class quietPage final : public features::Page {
 public:
  void Hidden() override {}
  void Shown() override {}
  void View(orvo::ui::Context&, features::Colors) override {}
};

// Makes the App show a right-pane feature "practice" in the side pane.
void showSidePractice(App& app) {
  features::Feature f;
  f.Name = "practice";
  f.RightPane = true;
  f.New = [](features::Context) { return std::make_shared<quietPage>(); };
  app.featureList = {f};
  app.names = {"practice"};
  app.side = "practice";
}

TEST_F(MainWindow, TheSidePaneWideningOwedIsPaidWhenTheWindowIsBackToNormal) {
  make();
  showSidePractice(*app);
  framework.runWith([&] {
    app->createMainWindow();
    std::shared_ptr<orvo::Window> w = app->mainWindow();
    // One listener each: hidden, focused, shown, minimised, restored, left
    // full screen, unmaximised, close requested.
    for (size_t n : {w->onHide.len(), w->onFocus.len(), w->onShow.len(), w->onMinimize.len(),
                     w->onRestore.len(), w->onLeaveFullScreen.len(), w->onUnmaximize.len(),
                     w->onClose.len()}) {
      EXPECT_EQ(n, 1u);
    }
    // The later steps run after this function returns: they hold copies.
    auto* native = &framework.native(*w);
    auto narrow = [native] {
      native->bounds = {100, 50, 1000, 700};
      native->contentBounds = {100, 78, 1000, 672};
    };
    narrow();
    w->onLeaveFullScreen.fire();
    framework.later([this, w, native, narrow] {
      EXPECT_EQ(w->Bounds().Width, 1000) << "nothing owed";
      // Maximised, the widening waits.
      native->maximized = true;
      app->widenForSide();
      EXPECT_TRUE(app->widenLater);
      EXPECT_EQ(w->Bounds().Width, 1000);
      native->maximized = false;
      w->onUnmaximize.fire();
      framework.later([this, w, native, narrow] {
        EXPECT_FALSE(app->widenLater);
        EXPECT_EQ(w->Bounds(), (orvo::Rectangle{100, 50, 1320, 700})) << "320 + 1,000 of content";
        narrow();
        app->widenLater = true;
        w->onLeaveFullScreen.fire();
        framework.later([w] { EXPECT_EQ(w->Bounds().Width, 1320); });
      });
    });
  });
}

TEST_F(MainWindow, ClosingThePaneNarrowsTheWindowBackUnlessTheUserChangedIt) {
  make();
  showSidePractice(*app);
  framework.runWith([&] {
    app->createMainWindow();
    std::shared_ptr<orvo::Window> w = app->mainWindow();
    auto& native = framework.native(*w);
    struct {
      const char* name;
      std::function<void()> meanwhile;
      orvo::Rectangle after;
    } cases[] = {
        {"untouched", [] {}, {0, 0, 900, 600}},
        {"resized by the user", [&] { native.bounds.Width = 1500; }, {0, 0, 1500, 600}},
        {"moved by the user", [&] { native.bounds.X = 40; }, {40, 0, 1320, 600}},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      native.bounds = {0, 0, 900, 600};
      native.contentBounds = {0, 28, 900, 572};
      app->side = "practice";
      app->widenForSide();
      ASSERT_EQ(w->Bounds().Width, 1320);
      c.meanwhile();
      app->toggleSide("practice");
      EXPECT_EQ(app->side, "");
      EXPECT_EQ(w->Bounds(), c.after);
      EXPECT_FALSE(app->widened.has_value());
    }
  });
}

TEST_F(MainWindow, TheWideningKeepsToTheWorkAreaOfTheWindowsDisplay) {
  make();
  showSidePractice(*app);
  framework.runWith([&] {
    framework.backend().screen().displays = {
        {.ID = 1, .Bounds = {0, 0, 1440, 900}, .WorkArea = {0, 25, 1440, 875}},
        {.ID = 2, .Bounds = {1440, 0, 1200, 800}, .WorkArea = {1440, 0, 1200, 800}}};
    app->createMainWindow();
    std::shared_ptr<orvo::Window> w = app->mainWindow();
    auto& native = framework.native(*w);
    struct {
      orvo::Rectangle outer;
      int content;
      orvo::Rectangle widened;
    } cases[] = {
        // Near the right edge: moved left to fit.
        {{600, 100, 800, 600}, 800, {120, 100, 1320, 600}},
        // Wider than the work area allows: as wide as it, at its left edge.
        {{1500, 100, 1000, 600}, 900, {1440, 100, 1200, 600}},
        // As wide as the work area already: it only moves.
        {{1460, 100, 1200, 600}, 1100, {1440, 100, 1200, 600}},
    };
    for (const auto& c : cases) {
      native.bounds = c.outer;
      native.contentBounds = {c.outer.X, c.outer.Y, c.content, c.outer.Height};
      app->widenForSide();
      EXPECT_EQ(w->Bounds(), c.widened) << c.outer.X;
    }
  });
}

class guideDouble final : public firstrun::Guide {
 public:
  void Begin(const base::Context&) override { begun = true; }
  bool begun = false;
};

TEST_F(MainWindow, WithAFirstRunGuideTheStateModelStartsWhenTheGuideIsDone) {
  auto guide = std::make_shared<guideDouble>();
  std::function<void()> done;
  firstRun = [&](firstrun::Options o) {
    done = std::move(o.OnDone);
    return guide;
  };
  make();
  framework.runWith([&] {
    app->ready();
    EXPECT_TRUE(guide->begun);
    ASSERT_NE(app->mainWindow(), nullptr);
    EXPECT_EQ(app->state->Snapshot().Connection, Connection::Starting);
    done();
    waitFor(Connection::Unpaired);
  });
}

TEST_F(MainWindow, WithoutAGuideTheStateModelStartsAfterTheMainWindow) {
  make();
  framework.runWith([&] {
    app->ready();
    ASSERT_NE(app->mainWindow(), nullptr);
    waitFor(Connection::Unpaired);
  });
}

TEST(NewApp, ALogStoreThatFailsToOpenIsSaidOnceAndLeftOut) {
  orvo::testing::WindowApp framework;  // the application's version
  // A home folder that is a file: the log folder under it cannot be made.
  char file[] = "/tmp/kuvo-home-XXXXXX";
  int fd = mkstemp(file);
  ASSERT_GE(fd, 0);
  close(fd);
  const char* home = getenv("HOME");
  std::string savedHome = home != nullptr ? home : "";
  setenv("HOME", file, 1);
  std::vector<std::string> lines;
  base::WriteFunc previous =
      base::SetLogOutput([&](std::string_view line) { lines.emplace_back(line); });
  std::unique_ptr<App> app = newApp();
  base::SetLogOutput(previous);
  if (home != nullptr) setenv("HOME", savedHome.c_str(), 1);
  unlink(file);
  EXPECT_EQ(app->logs, nullptr);
  EXPECT_FALSE(app->startWatchFrames());
  EXPECT_TRUE(app->desktop);
  int said = 0;
  for (const std::string& line : lines) {
    said += line.find("kuvo: logs: mkdir " + std::string(file) + ": not a directory") !=
            std::string::npos;
  }
  EXPECT_EQ(said, 1);
}

}  // namespace
}  // namespace kuvo::mac
