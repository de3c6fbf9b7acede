// Tests of the notification module over the test backend's notification centre.

#include "orvo/system/notification.h"

#include <gtest/gtest.h>

#include <set>

#include "base/go.h"
#include "orvo/app_test_support.h"
#include "orvo/internal/platform/notification_features.h"

namespace orvo {
namespace {

using testing::FrameworkApp;
using Answers = platform::testbackend::TestNotificationCentre::Answers;

// Three notifications share one identifier. The second replaces the first, so the first click is
// heard by the second and the application. The third takes the entry while it is being shown, is
// refused, and hands it back, so the next click is heard by the same pair again.
TEST(Notification, ASecondWithTheSameIDTakesTheClicksAndGivesThemBackWhenItFails) {
  FrameworkApp t;
  t.backend().notifications().supported = true;
  std::vector<std::string> heard;
  t.app().OnNotificationClick([&](const std::string& id) { heard.push_back("app " + id); });
  t.runWith([&] {
    std::shared_ptr<Notification> first = NewNotification({.ID = "task:7", .Title = "one"});
    std::shared_ptr<Notification> second = NewNotification({.ID = "task:7", .Title = "two"});
    first->OnClick([&] { heard.push_back("first"); });
    second->OnClick([&] { heard.push_back("second"); });
    ASSERT_TRUE(first->Show().has_value());
    ASSERT_TRUE(second->Show().has_value());
    t.backend().handler()->NotificationClicked("task:7");

    // Set only now, so the two showings above succeed and the third is refused.
    t.backend().notifications().answer = base::Errorf("refused");
    std::shared_ptr<Notification> third = NewNotification({.ID = "task:7", .Title = "three"});
    third->OnClick([&] { heard.push_back("third"); });
    base::Result<void> failed = third->Show();
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().Message(), "refused");
    t.backend().handler()->NotificationClicked("task:7");
    // No entry has this identifier, so the application's listener alone hears it.
    t.backend().handler()->NotificationClicked("unknown");
  });
  EXPECT_EQ(heard, (std::vector<std::string>{"second", "app task:7", "second", "app task:7",
                                             "app unknown"}));
  // The refused showing is counted too: the test backend records the request whatever it answers.
  ASSERT_EQ(t.backend().notifications().shown.size(), 3u);
  EXPECT_EQ(t.backend().notifications().shown[1].notification.Title, "two");
}

// An application that shows a notification per event, and is seldom brought
// forward by a click, keeps only the newest of them; a click on an older one
// still reaches the application.
TEST(Notification, OnlyTheNewestShownAreKept) {
  FrameworkApp t;
  t.backend().notifications().supported = true;
  std::vector<std::string> heard;
  t.app().OnNotificationClick([&](const std::string& id) { heard.push_back("app " + id); });
  std::vector<std::weak_ptr<Notification>> shown;
  t.runWith([&] {
    // Each showing after the first 256 drops the oldest: showing task:256 drops task:0, and in the
    // end 1744 are gone and task:1744 to task:1999 remain.
    for (int i = 0; i < 2000; ++i) {
      std::shared_ptr<Notification> n = NewNotification({.ID = "task:" + std::to_string(i)});
      n->OnClick([&heard, i] { heard.push_back("own " + std::to_string(i)); });
      ASSERT_TRUE(n->Show().has_value());
      // Only a weak pointer is stored, and n goes out of scope with each round, so whatever
      // outlives the loop is held by the registry.
      shown.push_back(n);
    }
    t.backend().handler()->NotificationClicked("task:1999");
    // Long dropped, so its own listener stays silent and only the application's entry is added to
    // heard.
    t.backend().handler()->NotificationClicked("task:0");
  });
  size_t kept = 0;
  for (const std::weak_ptr<Notification>& n : shown) kept += n.expired() ? 0 : 1;
  EXPECT_LE(kept, 256u);
  EXPECT_EQ(heard, (std::vector<std::string>{"own 1999", "app task:1999", "app task:0"}));
}

// Support is left off, so the backend refuses. No notification held the identifier before, so the
// failure erases the entry instead of restoring one, and the click that follows finds no listeners
// of its own.
TEST(Notification, AFailedFirstShowingLeavesNothingRegistered) {
  FrameworkApp t;
  bool clicked = false;
  base::Result<void> shown;
  t.runWith([&] {
    std::shared_ptr<Notification> n = NewNotification({.ID = "lonely"});
    n->OnClick([&] { clicked = true; });
    shown = n->Show();  // unsupported here
    t.backend().handler()->NotificationClicked("lonely");
  });
  ASSERT_FALSE(shown.has_value());
  EXPECT_EQ(shown.error().Message(), "not supported on this platform");
  EXPECT_FALSE(clicked);
}

// Covers the late answer: the caller is told of the cancellation first, then the backend reports
// success, and the notification must be taken back.
TEST(Notification, AContextEndingFirstWinsAndALaterSuccessRemovesTheDelivered) {
  FrameworkApp t;
  t.backend().notifications().supported = true;
  // Held answers keep the backend silent until Answer is called, which lets the context end first.
  t.backend().notifications().answers = Answers::kHeld;
  base::Result<void> shown;
  std::vector<std::string> removedAfterAnswer;
  t.runWith([&] {
    auto [ctx, cancel] = base::WithCancel(base::Background());
    std::shared_ptr<Notification> n = NewNotification({.ID = "late", .Title = "Late"});
    // Queued instead of called directly, so that the context ends during the wait; cancelled
    // beforehand, ShowContext would return before asking the backend.
    t.app().post([cancel] { cancel(); });
    shown = n->ShowContext(ctx);
    // The end of the context removes nothing by itself; the removal waits for the backend's
    // answer.
    EXPECT_TRUE(t.backend().notifications().removed.empty());
    // An empty error means success, given here to the first held request.
    t.backend().notifications().Answer(0, base::Error());
    // The answer is a native event and the removal it posts a queued task.
    for (int i = 0; i < 10 && t.backend().notifications().removed.empty(); ++i) {
      // The limit of ten steps lets a missing removal fail the check below instead of looping
      // forever.
      t.backend().Step();
    }
    removedAfterAnswer = t.backend().notifications().removed;
  });
  ASSERT_FALSE(shown.has_value());
  EXPECT_TRUE(base::Is(shown.error(), base::ErrCanceled()));
  EXPECT_EQ(removedAfterAnswer, (std::vector<std::string>{"late"}));
}

// The context ends before the call, so ShowContext returns at its first check and the backend
// never receives a request.
TEST(Notification, AnEndedContextShowsNothing) {
  FrameworkApp t;
  t.backend().notifications().supported = true;
  base::Result<void> shown;
  t.runWith([&] {
    auto [ctx, cancel] = base::WithCancel(base::Background());
    cancel();
    shown = NewNotification({.Title = "never"})->ShowContext(ctx);
  });
  ASSERT_FALSE(shown.has_value());
  EXPECT_TRUE(base::Is(shown.error(), base::ErrCanceled()));
  EXPECT_TRUE(t.backend().notifications().shown.empty());
}

// The task's showing is posted to the main thread while that thread waits for the task. The wait
// must therefore keep running queued work, or each side would wait for the other.
TEST(Notification, ShowingFromABackgroundTaskWaitsForTheAnswer) {
  FrameworkApp t;
  t.backend().notifications().supported = true;
  // Starts as an error, so the test cannot pass if the body never runs.
  base::Error err = base::Errorf("not run");
  t.runWith([&] {
    Completion<base::Error> done;
    base::Go([&t, done] {
      base::Result<void> shown =
          NewNotification({.ID = "bg", .Title = "From a task", .Silent = true})->Show();
      t.app().deliver(done, shown ? base::Error() : shown.error());
    });
    err = t.app().await(done);
  });
  EXPECT_FALSE(err) << err.Message();
  ASSERT_EQ(t.backend().notifications().shown.size(), 1u);
  EXPECT_TRUE(t.backend().notifications().shown[0].notification.Silent);
}

// Runs without an application, since creating a notification touches neither the loop nor the
// backend. A generated identifier is the 5 characters of the prefix and 26 from a 32-character
// alphabet, 31 in all.
TEST(Notification, GeneratedIdentifiersAreFreshAndSendersTakeTheTitle) {
  std::set<std::string> ids;
  for (int i = 0; i < 2; ++i) {
    std::string id = NewNotification({})->ID();
    ASSERT_EQ(id.size(), 5u + 26u) << id;
    EXPECT_EQ(id.substr(0, 5), "orvo-");
    EXPECT_EQ(id.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ234567", 5), std::string::npos) << id;
    ids.insert(id);
  }
  EXPECT_EQ(ids.size(), 2u);

  // The sender has no name, so the notification's copy must take the title "Ada wrote" while this
  // one stays empty.
  auto sender = std::make_shared<NotificationSender>(NotificationSender{.ID = "p1"});
  std::shared_ptr<Notification> n =
      NewNotification({.ID = "given", .Title = "Ada wrote", .Image = {1, 2}, .Sender = sender});
  EXPECT_EQ(n->ID(), "given");
  ASSERT_NE(n->Options().Sender, nullptr);
  EXPECT_EQ(n->Options().Sender->Name, "Ada wrote");
  EXPECT_EQ(sender->Name, "") << "the caller's sender is copied, not changed";
  EXPECT_TRUE(platform::NotificationImagesEnabled());
  EXPECT_TRUE(platform::NotificationSendersEnabled());
}

// The notification is still alive in n when the click arrives, so its silence comes from the
// emptied registry and not from its destruction.
TEST(Notification, ClearingForgetsEveryNotificationAndEmptiesTheCentre) {
  FrameworkApp t;
  t.backend().notifications().supported = true;
  bool clicked = false;
  t.runWith([&] {
    std::shared_ptr<Notification> n = NewNotification({.ID = "c"});
    n->OnClick([&] { clicked = true; });
    ASSERT_TRUE(n->Show().has_value());
    ClearNotifications();
    t.backend().handler()->NotificationClicked("c");
  });
  EXPECT_FALSE(clicked);
  EXPECT_EQ(t.backend().notifications().removeAlls, 1);
}

// Creating the notification is allowed before the run; showing it is what stops the program. The
// expected texts are regular expressions, hence the escaped parentheses.
TEST(NotificationDeathTest, ShowingOrAskingBeforeRunStops) {
  FrameworkApp t;
  EXPECT_DEATH((void)NewNotification({})->Show(),
               "orvo: Notification.Show called before App.Run; call it once the application is "
               "ready \\(App.WhenReady\\)");
  EXPECT_DEATH((void)NotificationsSupported(),
               "orvo: NotificationsSupported called before App.Run; call it once the application "
               "is ready \\(App.WhenReady\\)");
}

}  // namespace
}  // namespace orvo
