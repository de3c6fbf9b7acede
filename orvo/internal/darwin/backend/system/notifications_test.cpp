// Tests of desktop notifications on the stand-in's UserNotifications.

#include "orvo/internal/darwin/backend/system/notifications.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "orvo/internal/darwin/backend/backend_test_support.h"
#include "orvo/internal/platform/notification_features.h"
#include "orvo/internal/platform/unsupported.h"
#include "standin/appkit/app_services.h"
#include "standin/appkit/user_notifications.h"

namespace orvo::darwin::backend {
namespace {

using standin::appkit::DeliveredNotification;
using standin::appkit::DeliveredNotifications;
using testing::theBackend;
using testing::theHandler;

// The folder of the test binary, read from Linux's /proc; used as the main bundle's path to make
// the process look unpackaged.
std::string executableFolder() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
}

// What one show's completion reported; nullopt until it did.
struct Completion {
  std::optional<base::Error> err;
  std::function<void(base::Error)> callback() {
    // Captures this, so a Completion must stay in place until its callback can no longer run.
    return [this](base::Error e) { err = std::move(e); };
  }
};

// Runs what the centre's threads posted to the main thread: the closure
// posted here comes after theirs, so once it has run theirs have. A step may
// first hand out an event an earlier test left queued (a window's), which
// ends that step before the queue drains, so this steps until the closure ran.
void runPosted() {
  bool ran = false;
  theBackend().post([&ran] {
    ran = true;
    theBackend().Wake();
  });
  // The limit turns a queue that never drains into a failed test instead of a hang.
  for (int step = 0; step < 100 && !ran; ++step) theBackend().Step();
  ASSERT_TRUE(ran) << "the main thread's queue never drained";
}

class NotificationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    theHandler();
    standin::appkit::ResetNotifications();
    // Gives the process a bundle identifier, without which the backend would answer every show
    // with "unsupported".
    standin::appkit::SetMainBundle("/Applications/Kuvo.app", {{"CFBundleName", "Kuvo"}},
                                   "app.kuvo");
    // The backend is shared by all tests, so the delegate is attached only by the first that needs
    // it.
    if (!theBackend().notifyDelegate) theBackend().attachNotificationDelegate();
    // Makes the first show of each test go through the authorization request again.
    theBackend().notifyAnswered = false;
    theHandler().events.clear();
  }
  void TearDown() override {
    standin::appkit::ResetNotifications();
    standin::appkit::SetMainBundle(executableFolder(), {}, "");
  }
};

TEST_F(NotificationsTest, ShowsBeforeTheAnswerWaitForOneRequestAndGoInOrder) {
  // Keeps the answer back, so all three shows below stay in the waiting queue.
  standin::appkit::HoldAuthorizationAnswer(true);
  Completion a, b, withdrawn;
  theBackend().ShowNotification({.ID = "a", .Title = "A"}, a.callback());
  theBackend().ShowNotification({.ID = "gone", .Title = "Gone"}, withdrawn.callback());
  theBackend().ShowNotification({.ID = "b", .Title = "B"}, b.callback());
  EXPECT_EQ(standin::appkit::AuthorizationRequests(), 1);
  theBackend().RemoveNotification("gone");
  // Removing a waiting notification completes it inside the call, with no error and before the
  // main queue has run.
  ASSERT_TRUE(withdrawn.err.has_value());
  EXPECT_FALSE(*withdrawn.err);
  EXPECT_FALSE(a.err.has_value());
  standin::appkit::AnswerAuthorization();
  // Two rounds are needed: the first handles the authorization answer and submits the queue, the
  // second runs the completions those submissions posted.
  runPosted();
  runPosted();
  std::vector<std::string> ids;
  for (const DeliveredNotification& d : DeliveredNotifications()) ids.push_back(d.identifier);
  EXPECT_EQ(ids, (std::vector<std::string>{"a", "b"}));
  for (Completion* c : {&a, &b}) {
    ASSERT_TRUE(c->err.has_value());
    EXPECT_FALSE(*c->err);
  }
  // The centre is asked to remove "gone" from both its lists although it was never submitted.
  EXPECT_EQ(standin::appkit::NotificationRemovals(),
            (std::vector<std::string>{"delivered:gone", "pending:gone"}));
}

TEST_F(NotificationsTest, ContentSetsOnlyWhatTheNotificationHas) {
  Completion plain, full;
  // Silent, and without subtitle or group, so the sound, subtitle and thread setters are all
  // skipped.
  theBackend().ShowNotification({.ID = "p", .Title = "T", .Body = "B", .Silent = true},
                                plain.callback());
  runPosted();
  // Authorization has been answered by now, so this one is submitted directly without a second
  // request.
  theBackend().ShowNotification(
      {.ID = "f", .Title = "T", .Subtitle = "S", .Body = "B", .Group = "g"}, full.callback());
  runPosted();
  std::vector<DeliveredNotification> shown = DeliveredNotifications();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_FALSE(shown[0].sound);
  EXPECT_EQ(shown[0].subtitle, "");
  EXPECT_EQ(shown[0].threadIdentifier, "");
  EXPECT_TRUE(shown[1].sound);
  EXPECT_EQ(shown[1].subtitle, "S");
  EXPECT_EQ(shown[1].threadIdentifier, "g");
  EXPECT_EQ(shown[1].body, "B");
}

TEST_F(NotificationsTest, APictureTravelsAsATemporaryFileNamedByItsKind) {
  // Without this switch, addNotification ignores the picture.
  platform::EnableNotificationImages();
  struct Case {
    platform::Bytes image;
    std::string extension;
  };
  // Four bytes starting FF D8 FF give ".jpg". GIF data falls to the default ".png", and so does FF
  // D8, which is one byte too short for the JPEG test.
  const Case cases[] = {
      {{0xFF, 0xD8, 0xFF, 0xE0}, ".jpg"},
      {{'G', 'I', 'F', '8', '9', 'a'}, ".png"},
      {{0xFF, 0xD8}, ".png"},
  };
  for (const Case& c : cases) {
    standin::appkit::ResetNotifications();
    Completion done;
    theBackend().ShowNotification({.ID = "pic", .Title = "T", .Image = c.image}, done.callback());
    runPosted();
    runPosted();
    ASSERT_TRUE(done.err.has_value());
    std::vector<DeliveredNotification> shown = DeliveredNotifications();
    ASSERT_EQ(shown.size(), 1u);
    ASSERT_EQ(shown[0].attachments.size(), 1u);
    std::filesystem::path file = shown[0].attachments[0];
    EXPECT_EQ(file.extension(), c.extension);
    EXPECT_TRUE(file.filename().string().starts_with("orvo-notification-"));
    // The file is removed before the completion is called, so it must be gone once done.err is
    // set.
    EXPECT_FALSE(std::filesystem::exists(file)) << "the file outlived the completion";
  }
}

TEST_F(NotificationsTest, ARefusalIsTheDeniedError) {
  // The refusal in the authorization answer is not looked at: the notification is still submitted,
  // and the denial comes back as that submission's error.
  standin::appkit::SetNotificationsAllowed(false);
  Completion done;
  theBackend().ShowNotification({.ID = "x", .Title = "T"}, done.callback());
  runPosted();
  runPosted();
  ASSERT_TRUE(done.err.has_value());
  EXPECT_TRUE(base::Is(*done.err, platform::ErrNotificationsDenied()));
  EXPECT_EQ(done.err->Message(), "orvo: the user does not allow notifications");
  EXPECT_TRUE(DeliveredNotifications().empty());
}

TEST_F(NotificationsTest, AClickAnsweredElsewhereReachesTheMainThreadWithTheIdentifierOnly) {
  Completion done;
  theBackend().ShowNotification({.ID = "zib-test:1", .Title = "T"}, done.callback());
  runPosted();
  runPosted();
  theHandler().events.clear();
  // The two responses carry different actions, yet both must arrive as the same click event.
  ASSERT_TRUE(standin::appkit::RespondToNotification(
      "zib-test:1", "com.apple.UNNotificationDismissActionIdentifier"));
  ASSERT_TRUE(standin::appkit::RespondToNotification("zib-test:1", "reply"));
  // The delegate only posts to the main thread, so the handler hears nothing until the queue runs.
  EXPECT_TRUE(theHandler().events.empty());
  runPosted();
  EXPECT_EQ(theHandler().events, (std::vector<std::string>{"NotificationClicked:zib-test:1",
                                                           "NotificationClicked:zib-test:1"}));
}

TEST_F(NotificationsTest, RemovingAllCompletesTheWaitingAndClearsTheCentre) {
  standin::appkit::HoldAuthorizationAnswer(true);
  Completion waiting;
  theBackend().ShowNotification({.ID = "w", .Title = "T"}, waiting.callback());
  theBackend().RemoveAllNotifications();
  // The waiting show completes inside RemoveAllNotifications, although the authorization answer is
  // still held back.
  ASSERT_TRUE(waiting.err.has_value());
  EXPECT_FALSE(*waiting.err);
  EXPECT_EQ(standin::appkit::NotificationRemovals(),
            (std::vector<std::string>{"all delivered", "all pending"}));
  // The late answer finds an empty queue, so the removed notification must not appear.
  standin::appkit::AnswerAuthorization();
  runPosted();
  EXPECT_TRUE(DeliveredNotifications().empty());
}

TEST_F(NotificationsTest, UnpackagedTheBackendSaysUnsupportedAndSendsNothing) {
  standin::appkit::SetMainBundle(executableFolder(), {}, "");
  EXPECT_FALSE(theBackend().NotificationsSupported());
  Completion done;
  theBackend().ShowNotification({.ID = "u", .Title = "T"}, done.callback());
  // No runPosted is needed: the unsupported error is reported before ShowNotification returns.
  ASSERT_TRUE(done.err.has_value());
  EXPECT_TRUE(base::Is(*done.err, platform::ErrUnsupported()));
  theBackend().RemoveAllNotifications();
  // RemoveAllNotifications returns before it reaches the centre, and the show asked for no
  // permission.
  EXPECT_TRUE(standin::appkit::NotificationRemovals().empty());
  EXPECT_EQ(standin::appkit::AuthorizationRequests(), 0);
}

}  // namespace
}  // namespace orvo::darwin::backend
