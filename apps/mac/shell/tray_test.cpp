// Tests of the tray and the test notification over the framework's test backend.

#include "orvo/menus/tray.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "apps/mac/locales/locale_test_support.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/shell/app_test_support.h"
#include "orvo/app_test_support.h"
#include "orvo/internal/platform/menu.h"
#include "orvo/system/notification.h"

namespace kuvo::mac {
namespace {

using orvo::platform::testbackend::TestTray;

class TrayTest : public testing::appFixture {
 protected:
  // The labels asserted below are the English ones, so the language is pinned here; the
  // relabelling test switches this same object to Chinese.
  locales::ScopedLocale language{"en"};
  // An App whose background work runs in place, to be used inside one
  // framework run (it must go while that framework is there: its tray does).
  void makeInPlace() {
    make();
    // fn has finished when dispatch returns, so work handed over this way is done by the end of
    // runWith and the tests need no waiting or joining.
    app->dispatch = [](std::function<void()> fn) { fn(); };
  }
};

// Flattens a menu to one vector in item order, with "-" for a separator, so that a single
// comparison covers the texts, their order and the grouping.
std::vector<std::string> labelsOf(const orvo::platform::Menu& menu) {
  std::vector<std::string> labels;
  for (const auto& item : menu.Items) {
    labels.push_back(item->Type == orvo::platform::MenuItemType::kSeparator ? "-" : item->Label);
  }
  return labels;
}

TEST_F(TrayTest, TheTrayHasItsTemplateIconTipAndMenuAndNoTitle) {
  orvo::testing::FrameworkApp framework;
  makeInPlace();
  std::vector<std::string> calls, labels;
  framework.runWith([&] {
    app->createTray();
    TestTray& tray = *framework.backend().trays().at(0);
    // Calls and labels are copied out during the run because the tray goes with app, which is
    // reset before the assertions.
    calls = tray.calls;
    labels = labelsOf(*tray.menu);
  });
  // framework is a local and app a fixture member, so without this reset the framework would be
  // destroyed first.
  app.reset();
  ASSERT_FALSE(calls.empty());
  // Only the two ends of the entry are compared, which leaves the icon's byte count free to
  // change.
  EXPECT_TRUE(calls[0].starts_with("image ") && calls[0].ends_with(" bytes template")) << calls[0];
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "tooltip Kuvo"), 1);
  for (const std::string& call : calls) EXPECT_FALSE(call.starts_with("title")) << call;
  EXPECT_EQ(labels,
            (std::vector<std::string>{"Open Kuvo", "New Task", "Next in Needs You", "Highlights",
                                      "-", "Send Test Notification", "-", "Quit Kuvo"}));
}

TEST_F(TrayTest, ATrayThatCannotBeMadeIsLoggedOnceAndLeftOut) {
  orvo::testing::FrameworkApp framework;
  makeInPlace();
  std::string said;
  framework.runWith([&] {
    framework.backend().trayError = base::Errorf("no status bar");
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    app->createTray();
    // With no tray made, this call and the next must get by without one and must not log the
    // failure again.
    app->updateTray();
    app->relabel();
    said = ::testing::internal::GetCapturedStdout() + ::testing::internal::GetCapturedStderr();
  });
  EXPECT_NE(said.find("tray: no status bar"), std::string::npos) << said;
  // Equal first and last positions mean a single occurrence; they would also be equal if the text
  // were absent, which the check before rules out.
  EXPECT_EQ(said.find("tray:"), said.rfind("tray:")) << said;
  EXPECT_TRUE(framework.backend().trays().empty());
}

TEST_F(TrayTest, RelabellingGivesTheTrayAFreshMenuInTheNewLanguage) {
  orvo::testing::FrameworkApp framework;
  makeInPlace();
  std::vector<std::string> calls;
  std::string first;
  framework.runWith([&] {
    app->createTray();
    TestTray& tray = *framework.backend().trays().at(0);
    // Drops what createTray recorded, so that calls holds just what relabel does.
    tray.calls.clear();
    language.Set("zh-Hans");
    app->relabel();
    calls = tray.calls;
    first = labelsOf(*tray.menu).at(0);
  });
  app.reset();
  // A single entry shows that relabelling replaces the menu and leaves the icon and tooltip alone.
  // The 8 items are six labels and two separators.
  EXPECT_EQ(calls, std::vector<std::string>{"menu 8 items"});
  EXPECT_EQ(first, "打开 Kuvo");
}

TEST_F(TrayTest, TheTestNotificationIsShownAndLoggedOrRefused) {
  struct Case {
    base::Error answer;
    std::string logged;
  };
  // Success, a refused permission and some other error. The refusal's log text is Chinese even
  // though the fixture's language is English.
  const Case cases[] = {
      {base::Error(), "notification shown"},
      {orvo::ErrNotificationsDenied(), "系统没给通知权限"},
      {base::Errorf("centre busy"), "notification failed"},
  };
  // Each round has its own framework and App. The three log texts differ, so a count of 1 holds
  // even if lines of earlier rounds are still in logged.
  for (const Case& c : cases) {
    orvo::testing::FrameworkApp framework;
    makeInPlace();
    app->desktop = true;
    framework.backend().notifications().supported = true;
    framework.backend().notifications().answer = c.answer;
    framework.runWith([&] { app->sendTestNotification(); });
    std::vector<orvo::platform::Notification> shown;
    for (const auto& s : framework.backend().notifications().shown) {
      shown.push_back(s.notification);
    }
    // The backend records the request even when it answers with an error, so the content is
    // checked in all three rounds.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].ID.starts_with("zib-test:")) << shown[0].ID;
    EXPECT_EQ(shown[0].Title, "Kuvo test notification");
    EXPECT_EQ(shown[0].Body, "If you can see this, Kuvo notifications are working");
    EXPECT_EQ(shown[0].Group, "zib-test");
    EXPECT_EQ(logged.count(c.logged), 1) << c.logged;
  }
}

TEST_F(TrayTest, WithoutNotificationsTheTestSaysSoAndShowsNothing) {
  orvo::testing::FrameworkApp framework;
  makeInPlace();
  app->desktop = true;
  // supported is not set here, unlike in the other notification tests; that is what leads to the
  // logged line.
  framework.runWith([&] { app->sendTestNotification(); });
  EXPECT_TRUE(framework.backend().notifications().shown.empty());
  EXPECT_EQ(logged.count("notification unsupported"), 1);
}

// The state goes into DisplayState, while Status keeps its default. LatestReport is the same for
// each task made here and returns as the tail of the notification ID.
zibapi::Task trayTask(int64_t id, std::string state, std::string title) {
  zibapi::Task t;
  t.ID = id;
  t.DisplayState = std::move(state);
  t.Title = std::move(title);
  t.LatestReport = "done: see notes";
  return t;
}

// Task 7 in front of an active application: its report sounds but shows no
// notification; task 8's error does both.
TEST_F(TrayTest, ATaskReportSoundsAndShowsUnlessItsPageIsInFront) {
  orvo::testing::FrameworkApp framework;
  makeInPlace();
  app->desktop = true;
  std::mutex mu;
  std::vector<bool> sounds;
  app->taskSound = [&](bool failed) {
    std::lock_guard lock(mu);
    sounds.push_back(failed);
    return base::Error();
  };
  framework.backend().notifications().supported = true;
  framework.runWith([&] {
    framework.backend().controller().active = true;
    // Selecting task 7 counts as being in front only together with the active flag set above; task
    // 8 differs from the selection and is therefore shown.
    app->sel = "task:7";
    app->notifyTask(trayTask(7, "done", "Seven"));
    app->notifyTask(trayTask(8, "error", "Eight"));
  });
  EXPECT_EQ(sounds, (std::vector<bool>{false, true}));
  const auto& shown = framework.backend().notifications().shown;
  ASSERT_EQ(shown.size(), 1u);
  const orvo::platform::Notification& n = shown[0].notification;
  // The ID joins the task number, the state and the latest report, so a new state or report of the
  // same task gives a different ID.
  EXPECT_EQ(n.ID, "zib-task:8:error:done: see notes");
  EXPECT_EQ(n.Title, "Task #8 had an error");
  EXPECT_EQ(n.Body, "Eight");
  // The sound has already come from taskSound, so the notification carries none of its own.
  EXPECT_TRUE(n.Silent);
  EXPECT_EQ(n.Group, "zib-tasks");
  EXPECT_EQ(logged.count("kind=\"task error\""), 1) << ::testing::PrintToString(logged.lines());
}

TEST_F(TrayTest, ATaskTitleOverSixtyCharactersIsCutToFiftyNineAndAnEllipsis) {
  const std::string sixty(60, 'x');
  // The limit counts characters, not bytes: this title has 2 + 59 = 61 characters but 65 bytes in
  // UTF-8. The cut keeps 2 + 57 = 59 characters and adds the ellipsis, 60 in all.
  const std::string cjk = "任务" + std::string(59, 'y');  // 61 runes
  struct Case {
    std::string title, body;
  };
  const Case cases[] = {
      {sixty, sixty},
      {sixty + "z", std::string(59, 'x') + "…"},
      {cjk, "任务" + std::string(57, 'y') + "…"},
  };
  orvo::testing::FrameworkApp framework;
  makeInPlace();
  app->desktop = true;
  app->taskSound = [](bool) { return base::Error(); };
  framework.backend().notifications().supported = true;
  framework.runWith([&] {
    int64_t id = 1;
    for (const Case& c : cases) app->notifyTask(trayTask(id++, "done", c.title));
  });
  const auto& shown = framework.backend().notifications().shown;
  // Stops the test on a wrong count, since the loop below indexes cases by the position in shown.
  ASSERT_EQ(shown.size(), std::size(cases));
  for (size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(shown[i].notification.Body, cases[i].body);
}

// A finished session: the agent's display name, the repository, and a title
// of 61 characters cut to 60 and an ellipsis; a chat reply in front of the
// active application shows nothing, a session of another page shows.
TEST_F(TrayTest, SessionAndChatNotificationsFollowTheirPages) {
  orvo::testing::FrameworkApp framework;
  makeInPlace();
  app->desktop = true;
  framework.backend().notifications().supported = true;
  zibapi::OwnerSession session;
  session.ID = "00ff00ff00ff00ff";
  session.Agent = "codex";
  session.Repo = "kuvo";
  session.Since = 1700;
  session.Title = std::string(61, 's');
  zibapi::Event reply;
  reply.ID = 42;
  framework.runWith([&] {
    framework.backend().controller().active = true;
    app->sel = "chat";
    // The chat is selected and the application active, so this adds nothing to shown; the one
    // entry expected below comes from notifyDone.
    app->notifyChat(reply);
    app->notifyDone(session);
  });
  const auto& shown = framework.backend().notifications().shown;
  ASSERT_EQ(shown.size(), 1u);
  const orvo::platform::Notification& n = shown[0].notification;
  // The session's ID and its Since value make up the notification ID, so the same session with
  // another Since gets a new one.
  EXPECT_EQ(n.ID, "zib-session:00ff00ff00ff00ff:1700");
  EXPECT_EQ(n.Title, "Codex finished · kuvo");
  // The ellipsis comes on top of the 60 characters here, 61 in all, whereas a task title is held
  // to 60 including it.
  EXPECT_EQ(n.Body, std::string(60, 's') + "…");
  EXPECT_EQ(n.Group, "zib-sessions");
  EXPECT_FALSE(n.Silent);
  EXPECT_EQ(logged.count("kind=\"session done\""), 1);
}

}  // namespace
}  // namespace kuvo::mac
