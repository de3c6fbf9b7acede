// Tests of communication notifications (a sender with a name and picture) on
// the stand-in's UserNotifications, Intents and task entitlements.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "orvo/internal/darwin/backend/backend_test_support.h"
#include "orvo/internal/darwin/backend/system/notifications.h"
#include "orvo/internal/platform/notification_features.h"
#include "standin/appkit/app_services.h"
#include "standin/appkit/intents.h"
#include "standin/appkit/user_notifications.h"
#include "standin/darwin/libraries.h"
#include "standin/darwin/security.h"

namespace orvo::darwin::backend {
namespace {

using standin::appkit::DeliveredNotification;
using standin::appkit::DeliveredNotifications;
using testing::theBackend;
using testing::theHandler;

constexpr std::string_view kEntitlement = "com.apple.developer.usernotifications.communication";
constexpr std::string_view kIntentsPath = "/System/Library/Frameworks/Intents.framework/Intents";

// A 1 by 1 transparent PNG.
const platform::Bytes kAvatar = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
    0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
    0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00, 0x0B, 0x49, 0x44, 0x41, 0x54, 0x78,
    0x9C, 0x63, 0x60, 0x00, 0x02, 0x00, 0x00, 0x05, 0x00, 0x01, 0x7A, 0x5E, 0xAB, 0x3F,
    0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

// Names the folder of the test program through Linux's /proc, for TearDown to put back as the main
// bundle.
std::string executableFolder() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
}

// err is empty until the callback runs, which keeps "not completed yet" apart from "completed
// without an error". The callback stores through this object's address, so the object has to be
// alive when it is called.
struct Completion {
  std::optional<base::Error> err;
  std::function<void(base::Error)> callback() {
    return [this](base::Error e) { err = std::move(e); };
  }
};

// Runs what the system's threads posted to the main thread.
void runPosted() {
  // One more task behind those already posted, so Step has something to run even when nothing was
  // waiting.
  theBackend().post([] { theBackend().Wake(); });
  theBackend().Step();
}

// The sender has an identifier, a name and a real picture, so a test that wants an unusable one
// replaces it afterwards.
platform::Notification fromAnn(std::string id, std::string subtitle, std::string body,
                               std::string group) {
  return {.ID = std::move(id),
          .Title = "Kuvo",
          .Subtitle = std::move(subtitle),
          .Body = std::move(body),
          .Group = std::move(group),
          .Sender = platform::NotificationSender{.ID = "ann-1", .Name = "Ann", .Avatar = kAvatar}};
}

// Whether the system may show senders is decided once per process, so each
// test sets the machine up before its first notification with a sender.
class CommunicationTest : public ::testing::Test {
 protected:
  // The bundle, the switch for senders and the entitlement all have to be in place before a test
  // shows its first sender, as the answer then found holds for the rest of the process.
  void SetUp() override {
    theHandler();
    standin::appkit::ResetNotifications();
    standin::appkit::ResetDonations();
    standin::appkit::SetMainBundle("/Applications/Kuvo.app", {{"CFBundleName", "Kuvo"}},
                                   "app.kuvo");
    // The delegate stays with the backend from test to test, so it is attached once.
    if (!theBackend().notifyDelegate) theBackend().attachNotificationDelegate();
    theBackend().notifyAnswered = true;
    platform::EnableNotificationSenders();
    standin::darwin::SetEntitlement(kEntitlement, true);
  }
  void TearDown() override {
    standin::appkit::ResetNotifications();
    standin::appkit::ResetDonations();
    // nullopt takes the setting away, which is not the same as setting the entitlement to false.
    standin::darwin::SetEntitlement(kEntitlement, std::nullopt);
    standin::appkit::SetMainBundle(executableFolder(), {}, "");
  }
  // Shows n and runs the main-thread hops of its donation and submission.
  static Completion show(const platform::Notification& n) {
    Completion done;
    theBackend().ShowNotification(n, done.callback());
    // Each hop may post the next one, and a round runs what was posted before it, so a single
    // round would not reach the completion.
    for (int i = 0; i < 3; ++i) runPosted();
    return done;
  }
};

// Subtitle and body become one message, joined by a newline when both are there: "Re: build" alone
// gets no trailing newline. The conversation is the group, and the notification's ID where the
// group is empty, which is how the third case comes to "note-3".
TEST_F(CommunicationTest, TheSenderAndConversationReachTheSystem) {
  struct Case {
    std::string subtitle, body, group, text, conversation;
  };
  const Case cases[] = {
      {"Re: build", "It passed", "chat", "Re: build\nIt passed", "chat"},
      {"Re: build", "", "chat", "Re: build", "chat"},
      {"", "It passed", "", "It passed", "note-3"},
  };
  for (const Case& c : cases) {
    // Leaves this case's notification as the only delivered one, so shown[0] is sure to be it.
    standin::appkit::ResetNotifications();
    Completion done = show(fromAnn("note-3", c.subtitle, c.body, c.group));
    ASSERT_TRUE(done.err.has_value()) << c.text;
    EXPECT_FALSE(*done.err);
    std::vector<DeliveredNotification> shown = DeliveredNotifications();
    ASSERT_EQ(shown.size(), 1u) << c.text;
    EXPECT_EQ(shown[0].senderName, "Ann");
    EXPECT_EQ(shown[0].senderID, "ann-1");
    EXPECT_EQ(shown[0].conversation, c.conversation);
    EXPECT_EQ(shown[0].body, c.text);
    // The first 8 bytes are the PNG signature. Comparing those alone lets the picture be encoded
    // anew on its way; the size check keeps the range within the data.
    ASSERT_GT(shown[0].avatar.size(), 8u);
    EXPECT_EQ(platform::Bytes(shown[0].avatar.begin(), shown[0].avatar.begin() + 8),
              platform::Bytes(kAvatar.begin(), kAvatar.begin() + 8))
        << "the avatar is sent as PNG";
  }
  // The reset in the loop clears notifications but not donations, so the three cases add up.
  EXPECT_EQ(standin::appkit::DonatedInteractions(), 3);
}

// A sender the system cannot show (no identifier, no picture, bytes that are
// no picture) leaves a plain notification, with nothing donated.
TEST_F(CommunicationTest, ASenderWithoutAUsablePictureGivesAPlainNotification) {
  const platform::NotificationSender senders[] = {
      {.ID = "ann-1", .Name = "Ann"},
      {.ID = "", .Name = "Ann", .Avatar = kAvatar},
      {.ID = "ann-1", .Name = "Ann", .Avatar = {1, 2, 3, 4}},
  };
  for (const platform::NotificationSender& sender : senders) {
    standin::appkit::ResetNotifications();
    platform::Notification n = fromAnn("p", "", "Body", "g");
    n.Sender = sender;
    Completion done = show(n);
    ASSERT_TRUE(done.err.has_value());
    // Leaving the sender out is no failure for the caller: the notification is shown and completes
    // without an error.
    EXPECT_FALSE(*done.err);
    std::vector<DeliveredNotification> shown = DeliveredNotifications();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].senderName, "");
    EXPECT_EQ(shown[0].body, "Body");
  }
  EXPECT_EQ(standin::appkit::DonatedInteractions(), 0);
}

// Held donations keep notifications in their preparing state, where a new one with the same ID or
// a removal can overtake them. Such a notification must still complete, without an error, or its
// caller would wait for good.
TEST_F(CommunicationTest, APreparingNotificationReplacedOrRemovedCompletesUnshown) {
  standin::appkit::HoldDonations(true);
  Completion first, second, removed;
  theBackend().ShowNotification(fromAnn("same", "", "one", "g"), first.callback());
  theBackend().ShowNotification(fromAnn("same", "", "two", "g"), second.callback());
  // No loop step has run yet, so the completion came from within the second ShowNotification call.
  ASSERT_TRUE(first.err.has_value()) << "the replaced one completes at once";
  EXPECT_FALSE(*first.err);
  theBackend().ShowNotification(fromAnn("gone", "", "three", "g"), removed.callback());
  theBackend().RemoveNotification("gone");
  ASSERT_TRUE(removed.err.has_value());
  EXPECT_FALSE(*removed.err);
  // The replacement itself is still waiting for its donation.
  EXPECT_FALSE(second.err.has_value());

  // All three donations had begun and now end late. The results for "one" and "three" must be
  // ignored, which leaves "two" as the only notification shown.
  EXPECT_EQ(standin::appkit::FinishDonations(), 3);
  for (int i = 0; i < 3; ++i) runPosted();
  std::vector<DeliveredNotification> shown = DeliveredNotifications();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].identifier, "same");
  EXPECT_EQ(shown[0].body, "two");
  ASSERT_TRUE(second.err.has_value());
  EXPECT_FALSE(*second.err);
}

TEST_F(CommunicationTest, RemovingAllCompletesEveryPreparingOne) {
  standin::appkit::HoldDonations(true);
  Completion a, b;
  theBackend().ShowNotification(fromAnn("a", "", "A", "g"), a.callback());
  theBackend().ShowNotification(fromAnn("b", "", "B", "g"), b.callback());
  theBackend().RemoveAllNotifications();
  for (Completion* c : {&a, &b}) {
    ASSERT_TRUE(c->err.has_value());
    EXPECT_FALSE(*c->err);
  }
  // The donations end after their notifications were removed; these late answers must not bring
  // anything back.
  standin::appkit::FinishDonations();
  for (int i = 0; i < 3; ++i) runPosted();
  EXPECT_TRUE(DeliveredNotifications().empty());
}

// Without the entitlement, or without Intents, the sender is left out. Each
// case runs in a fresh process, where the answer is not decided yet.
TEST(CommunicationDeathTest, WithoutEntitlementOrIntentsTheNotificationIsPlain) {
  // This style starts the test program anew for the child instead of just forking, so nothing
  // decided in earlier tests is carried into it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Each pass lacks exactly one condition: with false the entitlement is denied while Intents can
  // be loaded, with true the entitlement is granted and Intents is hidden.
  for (bool hideIntents : {false, true}) {
    // Expectations that fail in the child would not be reported by the parent, so the child folds
    // its checks into one bool and passes it on as the exit code.
    EXPECT_EXIT(
        {
          theHandler();
          standin::appkit::SetMainBundle("/Applications/Kuvo.app", {{"CFBundleName", "Kuvo"}},
                                         "app.kuvo");
          theBackend().attachNotificationDelegate();
          theBackend().notifyAnswered = true;
          platform::EnableNotificationSenders();
          standin::darwin::SetEntitlement(kEntitlement, hideIntents);
          if (hideIntents) {
            // Has to come before the first notification with a sender, which is when the library
            // is looked for.
            standin::darwin::SetLibraryVisibility(kIntentsPath,
                                                  standin::darwin::Visibility::Hidden);
          }
          Completion done;
          theBackend().ShowNotification(fromAnn("p", "", "Body", "g"), done.callback());
          for (int i = 0; i < 3; ++i) runPosted();
          std::vector<DeliveredNotification> shown = DeliveredNotifications();
          bool plain = done.err.has_value() && !*done.err && shown.size() == 1 &&
                       shown[0].senderName.empty() && standin::appkit::DonatedInteractions() == 0;
          std::exit(plain ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

}  // namespace
}  // namespace orvo::darwin::backend
