// Tests of the card notifications: their texts and when they show.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/mac/locales/locale_test_support.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/shell/app_test_support.h"
#include "orvo/app_test_support.h"
#include "orvo/system/notification.h"

namespace kuvo::mac {
namespace {

// Checks the card notifications at two levels. Cards built by the two helpers go straight into
// notificationText, whose title and body are compared with the English catalog texts. The same
// kind of cards then go through App::notify with a test framework behind it, which records what
// was shown and can answer with an error. The log lines are counted as well, since they carry the
// outcome of each attempt.
appstate::Card approvalCard(std::string label, std::string summary) {
  appstate::Card card;
  card.Item.Target = "approval";
  card.Item.ID = "ap1";
  card.Item.Approval =
      zibapi::Approval{.ID = "ap1", .Summary = std::move(summary), .Label = std::move(label)};
  return card;
}

// The fixed ID "q9" and index 2 end up in the card's key, which the identifier check
// "zib-card:q:q9:2" below depends on.
appstate::Card questionCard(std::string kind, std::string header, std::string text) {
  appstate::Card card;
  card.Item.Target = "question";
  card.Item.ID = "q9";
  card.Item.Index = 2;
  card.Item.Question = zibapi::Question{.ID = "q9", .Index = 2, .Kind = std::move(kind)};
  card.Item.Question->Item.Header = std::move(header);
  card.Item.Question->Item.Question = std::move(text);
  return card;
}

TEST(NotificationText, TakesTheFirstNonEmptyTextOfTheCardOrTheCatalogs) {
  // The expected titles and bodies are English catalog texts, so the language is pinned for the
  // test.
  locales::ScopedLocale language{"en"};
  // 61 runes but 63 bytes, as "审" takes three bytes in UTF-8. The cut to 60 runes leaves "审", 59
  // letters and the "…"; a cut by bytes would leave fewer letters.
  const std::string long61 = "审" + std::string(60, 'a');
  struct Case {
    appstate::Card card;
    std::string title, body;
  };
  // Has no question record at all, which covers the branch that must not read through an empty
  // optional.
  appstate::Card bare;
  bare.Item.Target = "question";
  const Case cases[] = {
      {approvalCard("  Run tests  ", "Summary"), "Kuvo needs your approval", "Run tests"},
      {approvalCard("", "  make build \n"), "Kuvo needs your approval", "make build"},
      {approvalCard("", "   "), "Kuvo needs your approval", "Click to review the request"},
      {approvalCard(long61, ""), "Kuvo needs your approval", "审" + std::string(59, 'a') + "…"},
      {approvalCard(std::string(60, 'b'), ""), "Kuvo needs your approval", std::string(60, 'b')},
      {questionCard("plan", "Header", "Text"), "Kuvo needs you to confirm a plan",
       "Click to review the plan"},
      {questionCard("", " Which branch? ", "Text"), "Kuvo has a question", "Which branch?"},
      {questionCard("choice", "", " Merge now? "), "Kuvo has a question", "Merge now?"},
      {questionCard("", " ", ""), "Kuvo has a question", "Click to see the question"},
      {bare, "Kuvo has a question", "Click to see the question"},
  };
  for (const Case& c : cases) {
    cardText text = notificationText(c.card);
    EXPECT_EQ(text.title, c.title) << c.card.Key();
    EXPECT_EQ(text.body, c.body) << c.card.Key();
  }
}

class CardNotificationTest : public testing::appFixture {
 protected:
  locales::ScopedLocale language{"en"};
};

// A card shows only while the application is not active, whatever page is in
// front, and never while the user is signed out.
TEST_F(CardNotificationTest, ShowsOnlyWhileTheApplicationIsInactiveAndSignedIn) {
  orvo::testing::FrameworkApp framework;
  make();
  // notifyGate needs both desktop and framework support. With both set, only the active state and
  // signedOut decide the calls below.
  app->desktop = true;
  framework.backend().notifications().supported = true;
  appstate::Notice question{.Card = questionCard("", "Which branch?", "")};
  appstate::Notice approval{.Card = approvalCard("Run tests", "")};
  framework.runWith([&] {
    // Of the four calls, the first is stopped by the active application and the second by
    // signedOut. The last two pass, so exactly two notifications are expected, the question before
    // the approval.
    framework.backend().controller().active = true;
    app->sel = "new";
    app->notify(question);
    framework.backend().controller().active = false;
    app->signedOut = true;
    app->notify(question);
    app->signedOut = false;
    app->notify(question);
    app->notify(approval);
  });
  const auto& shown = framework.backend().notifications().shown;
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].notification.ID, "zib-card:q:q9:2");
  EXPECT_EQ(shown[0].notification.Title, "Kuvo has a question");
  EXPECT_EQ(shown[0].notification.Body, "Which branch?");
  EXPECT_EQ(shown[0].notification.Group, "zib-cards");
  EXPECT_FALSE(shown[0].notification.Silent);
  EXPECT_EQ(shown[1].notification.ID, "zib-card:a:ap1");
  // A suppressed call returns before notificationResult and logs nothing, so two lines for four
  // calls is right.
  EXPECT_EQ(logged.count("kind=card"), 2) << ::testing::PrintToString(logged.lines());
}

TEST_F(CardNotificationTest, ARefusalIsLoggedWithItsKind) {
  orvo::testing::FrameworkApp framework;
  make();
  app->desktop = true;
  framework.backend().notifications().supported = true;
  // Makes showing fail with the refusal error, which notificationResult must tell apart from other
  // failures.
  framework.backend().notifications().answer = orvo::ErrNotificationsDenied();
  framework.runWith([&] { app->notify({.Card = approvalCard("Run tests", "")}); });
  EXPECT_EQ(logged.count("系统没给通知权限"), 1) << ::testing::PrintToString(logged.lines());
  EXPECT_EQ(logged.count("kind=card"), 1);
}

}  // namespace
}  // namespace kuvo::mac
