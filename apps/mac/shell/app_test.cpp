/*
 * Checks the frame watchdog's stamps, the App while it has no main window, and the choice of
 * update addresses and credential store. The App tests call make() first, since app is null before
 * it, then set the App's fields directly and read the results back from the fields, the fake clock
 * or files in the temporary home. Dispatched work runs on threads that TearDown joins; a test that
 * checks its result at once replaces dispatch with an inline call.
 */
#include "apps/mac/shell/app.h"

#include <gtest/gtest.h>

#include <thread>

#include "apps/mac/config/distribution.h"
#include "apps/mac/internal/appstate/state_test_support.h"
#include "apps/mac/internal/credfile/store.h"
#include "apps/mac/internal/keychain/store.h"
#include "apps/mac/internal/zibapi/errors.h"
#include "apps/mac/locales/locale_test_support.h"
#include "apps/mac/locales/messages.h"
#include "apps/mac/shell/app_test_support.h"
#include "apps/mac/views/formatting.h"
#include "orvo/app_test_support.h"

namespace kuvo::mac {
namespace {

using namespace std::chrono_literals;
using testing::appFixture;

// A base::Duration counts nanoseconds, so the number given here is the one changedNanos returns.
base::TimePoint nanos(int64_t ns) { return base::TimePoint(base::Duration(ns)); }

// The change at 200 finds the draw at 100 ahead of the old stamp and takes the slot. The one at
// 300 sees 100 < 200 and leaves it, so at 1000 the wait is 1000 - 200 = 800.
TEST(FrameWatch, TheFirstUndrawnChangeKeepsItsStamp) {
  frameWatch w;
  w.draw(nanos(100));
  w.change(nanos(200));
  w.change(nanos(300));  // 200 is still waiting to be drawn
  EXPECT_EQ(w.changedNanos(), 200);
  EXPECT_EQ(w.held(nanos(1000)), base::Duration(800));
  w.draw(nanos(400));
  EXPECT_EQ(w.held(nanos(1000)), base::Duration(0));
  w.change(nanos(500));  // after a draw a change stamps anew
  EXPECT_EQ(w.changedNanos(), 500);
  w.draw(nanos(500));
  // A tie counts as drawn, because held compares with >=: at 900 the answer is 0, not 400.
  w.change(nanos(500));  // the same nanosecond as the draw
  EXPECT_EQ(w.held(nanos(900)), base::Duration(0));
}

class AppCore : public appFixture {};

// A list's rows ask for their relative times every frame: between two
// turns of a text the same instant is formatted once, and it is made again
// at its turn and when the language changes. A date, which has no turn, is
// made each time.
TEST_F(AppCore, RelativeFormatsAnInstantOncePerTurnAndLanguage) {
  make();
  // The language is pinned before the first text is made, since a change of language later would
  // add to the count.
  locales::ScopedLocale locale("en");
  const int64_t nowMs =
      std::chrono::duration_cast<std::chrono::milliseconds>(clock.Now().time_since_epoch()).count();
  // The instant is 125 s old and its text turns at 180 s. Advancing 54 s reaches 179 s, still the
  // same text; one second more reaches the turn.
  const int64_t since = nowMs - 2 * 60'000 - 5'000;  // "2 minutes ago" for 55 s more
  // The checks below count from this value, so whatever was formatted earlier does not matter.
  const int64_t made = app->relativeWords_.made;
  const std::string first = app->relative(since);
  EXPECT_EQ(first, relativeText(since, clock.Now()));
  for (int i = 0; i < 3; i++) EXPECT_EQ(app->relative(since), first);
  // Four calls so far, the first and three repeats, but one formatting.
  EXPECT_EQ(app->relativeWords_.made, made + 1);
  ASSERT_TRUE(app->relativeTurn);
  EXPECT_EQ(*app->relativeTurn, *relativeTextTurn(since, clock.Now()));

  clock.Advance(std::chrono::seconds(54));
  EXPECT_EQ(app->relative(since), first) << "still before the turn";
  EXPECT_EQ(app->relativeWords_.made, made + 1);
  clock.Advance(std::chrono::seconds(1));
  const std::string turned = app->relative(since);
  EXPECT_NE(turned, first);
  EXPECT_EQ(turned, relativeText(since, clock.Now()));
  EXPECT_EQ(app->relativeWords_.made, made + 2);

  // The clock stands still here, so only the new language can cause the third formatting.
  locale.Set("zh-Hans");
  EXPECT_EQ(app->relative(since), relativeText(since, clock.Now()));
  EXPECT_NE(app->relative(since), turned);
  EXPECT_EQ(app->relativeWords_.made, made + 3);

  // The braces make the product 64-bit: 30 days are 2,592,000,000 ms, more than a 32-bit int
  // holds.
  const int64_t weeksAgo = nowMs - int64_t{30} * 24 * 3'600'000;
  // Both sides call relative, and neither result is kept, so this line alone takes the count from
  // made + 3 to made + 5.
  EXPECT_EQ(app->relative(weeksAgo), app->relative(weeksAgo));
  EXPECT_EQ(app->relativeWords_.made, made + 5);
}

TEST_F(AppCore, UiUpdateRunsInlineBeforeTheMainWindowExists) {
  make();
  // This starts as the id of no thread, so the check also fails if the callback has not run when
  // uiUpdate returns.
  std::thread::id ran;
  app->uiUpdate([&] { ran = std::this_thread::get_id(); });
  EXPECT_EQ(ran, std::this_thread::get_id());
}

// Nothing is drawn between the two calls, so the second leaves the stamp at t0 and the wait is the
// full 3 s.
TEST_F(AppCore, StateChangedStampsTheWatchdogFromTheClock) {
  make();
  base::TimePoint t0 = clock.Now();
  app->stateChanged();
  clock.Advance(3s);
  app->stateChanged();
  EXPECT_EQ(app->frames.held(clock.Now()), 3s);
  EXPECT_EQ(app->frames.changedNanos(), t0.time_since_epoch().count());
}

TEST_F(AppCore, SettingsCountAsInFrontOnlyWhileOpen) {
  make();
  // With settingsOpen still false the request is dropped, not remembered: opening the settings
  // later needs a new call.
  app->setSettingsFront(true);
  EXPECT_FALSE(app->settingsFront);
  app->settingsOpen = true;
  app->setSettingsFront(true);
  EXPECT_TRUE(app->settingsFront);
  app->setSettingsFront(false);
  EXPECT_FALSE(app->settingsFront);
}

// With the settings in front the question stays open and unanswered. Otherwise it is answered no
// and cleared; comparing the whole list also proves that the answer came exactly once.
TEST_F(AppCore, DropMainQuestionAnswersNoUnlessSettingsAreInFront) {
  make();
  std::vector<bool> answers;
  app->asking = question{.answer = [&](bool yes) { answers.push_back(yes); }};
  app->askingOpen = true;
  app->settingsFront = true;
  app->dropMainQuestion();
  EXPECT_TRUE(answers.empty());
  EXPECT_TRUE(app->askingOpen);
  app->settingsFront = false;
  app->dropMainQuestion();
  EXPECT_EQ(answers, std::vector<bool>{false});
  EXPECT_FALSE(app->askingOpen);
  EXPECT_FALSE(app->asking.has_value());
}

// The model keeps the opposite sense: front true must read as InBackground false.
TEST_F(AppCore, SetFrontAlwaysTellsTheStateModel) {
  make();
  ASSERT_NE(app->state, nullptr);
  app->setFront(true);
  EXPECT_FALSE(appstate::StateTestAccess::InBackground(*app->state));
  app->setFront(true);
  app->setFront(false);
  EXPECT_TRUE(appstate::StateTestAccess::InBackground(*app->state));
  EXPECT_FALSE(app->front);
}

TEST_F(AppCore, UnpairAsksFirstAndUnpairsOnlyOnYes) {
  make();
  // The content is irrelevant; the file only has to exist, at the path make gave the credential
  // store, so that its removal can be seen.
  write(pref("credentials.json"), "{}");
  std::vector<std::string> asked;
  bool yes = false;
  // The lambda holds yes by reference, so setting it below changes the next answer without a new
  // ask.
  app->ask = [&](const std::string& title, const std::string& message, const std::string& detail,
                 const std::string& button) {
    asked = {title, message, detail, button};
    return yes;
  };
  // Running the work inline means the file is already gone when confirmUnpair returns. On the
  // fixture's threads the check would race with the removal.
  app->dispatch = [](std::function<void()> fn) { fn(); };
  app->confirmUnpair();
  EXPECT_EQ(asked, (std::vector<std::string>{locales::MainUnpair(), locales::MainUnpairQuestion(),
                                             locales::MainUnpairDetail(), locales::MainUnpair()}));
  EXPECT_NE(read(pref("credentials.json")), "<missing>");
  yes = true;
  app->confirmUnpair();
  EXPECT_EQ(read(pref("credentials.json")), "<missing>");
  EXPECT_EQ(app->state->Snapshot().Connection, appstate::Connection::Unpaired);
}

TEST_F(AppCore, BeforeTheMainWindowExistsEveryQuestionIsAnsweredNoAtOnce) {
  make();
  EXPECT_FALSE(app->ask("t", "m", "d", "y"));
  EXPECT_FALSE(app->confirm("t", "m", "d", "y"));
  EXPECT_FALSE(app->askText([] { return question{.message = "m", .yes = "y"}; }));
  EXPECT_FALSE(app->asking.has_value()) << "nothing is left to show";
}

TEST_F(AppCore, ThisBuildHasNoUpdateFeedSoNoUpdatesAndBothSwitchesOn) {
  make();
  EXPECT_TRUE(built::fileStores);
  EXPECT_TRUE(built::agreement);
  EXPECT_EQ(built::updateBase, "");
  EXPECT_FALSE(app->useUpdates());
  // make sets the log after the App is built, so an empty list shows that useUpdates declined
  // without logging.
  EXPECT_TRUE(logged.lines().empty());
}

TEST(Distribution, UpdateOrderPutsTheRegionFirst) {
  using list = std::vector<std::string>;
  // The region's own mirrors come first, then the main address, then the other mirrors, each group
  // in the order written. In the fourth case both cn entries (a and c) precede the main address
  // and jp's b follows it, with the spaces trimmed. In the fifth, "cn=" has no address and
  // "nothing" has no equals sign, so both are dropped, while the entry with an empty region still
  // counts as another mirror.
  struct {
    const char* region;
    const char* mirrors;
    list order;
  } cases[] = {
      {"cn", "cn=https://cn.example/dl/kuvo", {"https://cn.example/dl/kuvo", "https://d/dl/kuvo"}},
      {"intl",
       "cn=https://cn.example/dl/kuvo",
       {"https://d/dl/kuvo", "https://cn.example/dl/kuvo"}},
      {"", "cn=https://cn.example/dl/kuvo", {"https://d/dl/kuvo", "https://cn.example/dl/kuvo"}},
      {"cn",
       " cn=https://a , jp=https://b,cn=https://c",
       {"https://a", "https://c", "https://d/dl/kuvo", "https://b"}},
      {"cn", "cn=,nothing,=https://x,", {"https://d/dl/kuvo", "https://x"}},
      {"cn", "", {"https://d/dl/kuvo"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(updateOrder("https://d/dl/kuvo", c.mirrors, c.region), c.order)
        << c.region << " " << c.mirrors;
  }
}

TEST(CredentialStore, FileStoreOnlyForAnAbsoluteHomeElseTheKeychain) {
  // The keychain store writes to this framework app's secret store, so it must exist before
  // credentialStore is used.
  orvo::testing::FrameworkApp t;
  EXPECT_NE(dynamic_cast<credfile::Store*>(credentialStore("/home/u").get()), nullptr);
  for (const char* home : {"", "relative/home"}) {
    std::shared_ptr<zibapi::Store> store = credentialStore(home);
    EXPECT_NE(dynamic_cast<keychain::Store*>(store.get()), nullptr) << home;
    // An empty keychain must report ErrNoCredentials, the error that tells "not paired yet" from a
    // failed read.
    EXPECT_TRUE(base::Is(store->Load().error(), zibapi::ErrNoCredentials())) << home;
  }
  zibapi::Credentials creds{.URL = "http://127.0.0.1:7070", .DeviceID = "dev-1"};
  // The item is looked up in the backend itself, which pins the key it is saved under: the app's
  // identifier and "credentials".
  ASSERT_TRUE(credentialStore("")->Save(creds).has_value());
  EXPECT_EQ(t.backend().secrets().items.count({t.app().appID(), "credentials"}), 1U);
}

}  // namespace
}  // namespace kuvo::mac
