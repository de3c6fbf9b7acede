// Invite codes against the stand-in account service: an administrator's
// list and codes, the note's limit, a refusal for other accounts, and the
// answers that arrive for a load or an account that is no longer current.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "apps/mac/account/cloud_test_support.h"
#include "apps/mac/locales/locale_test_support.h"
#include "apps/mac/locales/messages.h"
#include "apps/mac/views/deferred_texts.h"
#include "base/testing/patience.h"

namespace kuvo::mac {
namespace cloud_invites_test {

using namespace std::chrono_literals;

// Runs the invite operations of App against a local service and checks the state they leave. The
// fixture names one administrator, records what is copied, and counts background tasks as they
// end. A test can hold one list request at the service, act while it waits, then release it and
// join the tasks. This makes the overlap of a load with a new code or an account change
// repeatable.
class Invites : public testing::cloudFixture {
 protected:
  void SetUp() override {
    serviceOptions.admins = {"admin@example.com"};
    cloudFixture::SetUp();
    app->copyText = [this](const std::string& text) { copies.push_back(text); };
    // Counts the background tasks that ended, so that a test can wait for
    // one while another is held at the service.
    auto inner = app->dispatch;
    app->dispatch = [this, inner](std::function<void()> fn) {
      inner([this, fn = std::move(fn)] {
        fn();
        ++finished;
      });
    };
  }
  void TearDown() override {
    // A test that stops early at an ASSERT may leave a request waiting on the promise, so it is
    // let go before the base class tears down.
    releaseList();
    cloudFixture::TearDown();
  }
  void releaseList() {
    // A second set_value on a promise throws, and both a test and TearDown come here.
    if (!released) release.set_value();
    released = true;
  }
  // Holds the next list request at node "intl" until released.
  void holdNextList() {
    service->ScriptNode("intl", {.path = "/v1/admin/invites",
                                 .hold =
                                     [this] {
                                       held.set_value();
                                       release.get_future().wait();
                                     },
                                 .answer = false});
  }

  locales::ScopedLocale language{"en"};
  std::vector<std::string> copies;
  std::atomic<int> finished = 0;
  // A promise takes one value and hands out one future, so each test can hold a single request.
  std::promise<void> held;
  std::promise<void> release;
  bool released = false;
};

TEST_F(Invites, TheNoteMayHoldSixtyCharacters) {
  signInByEmail("admin@example.com");
  struct Case {
    std::string note;
    bool made;
  };
  std::string sixty;
  // "é" takes two bytes in UTF-8, so this note is 120 bytes long and passes only if characters are
  // counted.
  for (int i = 0; i < 60; ++i) sixty += "é";
  for (const Case& c : std::vector<Case>{{sixty, true}, {sixty + "x", false}}) {
    // The outer spaces make the raw text 63 characters; it still passes because the note is
    // trimmed before it is counted.
    app->invites.forWhom = "  " + c.note + " ";
    app->invites.made.clear();
    app->makeInvite();
    joinTasks();
    EXPECT_EQ(!app->invites.made.empty(), c.made) << c.note.size();
    EXPECT_EQ(app->invites.err.empty(), c.made);
    if (!c.made) {
      EXPECT_EQ(sayM1Text(app->invites.err), locales::CloudInvitesNoteTooLong());
    }
  }
}

TEST_F(Invites, AnAdministratorMakesACodeThatIsCopiedAndListedFirst) {
  signInByEmail("admin@example.com");
  app->invites.forWhom = "an old note";
  app->makeInvite();
  joinTasks();
  app->invites.forWhom = " Sam ";
  app->makeInvite();
  joinTasks();
  const invitesView& v = app->invites;
  EXPECT_TRUE(v.checked && v.admin);
  ASSERT_EQ(v.made.size(), 2u);
  EXPECT_EQ(v.made[0].forWhom, "Sam");
  EXPECT_EQ(v.forWhom, "") << "the note that was sent goes";
  EXPECT_EQ(v.copied, v.made[0].code);
  // Copies are in the order of making while `made` is newest first, hence the swapped indexes.
  EXPECT_EQ(copies, (std::vector<std::string>{v.made[1].code, v.made[0].code}));
  ASSERT_EQ(v.list.size(), 2u) << "reloaded from the service";
  EXPECT_EQ(v.list[0].Note, "Sam");
}

TEST_F(Invites, AnotherAccountIsToldNothingAndSeesNoSection) {
  signInByEmail("sam@example.com");
  app->refreshInvites();
  joinTasks();
  EXPECT_TRUE(app->invites.checked);
  EXPECT_FALSE(app->invites.admin);
  EXPECT_EQ(app->invites.err, "");
  app->invites.forWhom = "x";
  app->makeInvite();
  joinTasks();
  EXPECT_TRUE(app->invites.made.empty());
  EXPECT_EQ(app->invites.err, "");
}

TEST_F(Invites, ACodeMadeWhileTheListLoadsDiscardsThatLoadAndReloads) {
  signInByEmail("admin@example.com");
  holdNextList();
  app->refreshInvites();
  ASSERT_EQ(held.get_future().wait_for(base::testing::Patience()), std::future_status::ready);
  app->invites.forWhom = "Sam";
  // The held load has not ended, so the next task to end is the one makeInvite starts; joinTasks
  // here would wait for the held load too.
  const int before = finished;
  app->makeInvite();
  ASSERT_TRUE(waitFor([&] { return finished == before + 1; }));
  releaseList();
  joinTasks();
  const invitesView& v = app->invites;
  EXPECT_FALSE(v.loading);
  EXPECT_FALSE(v.again);
  // One row, not two: the reload replaces the row that makeInvite put in by hand.
  ASSERT_EQ(v.list.size(), 1u);
  EXPECT_EQ(v.list[0].Note, "Sam");
  ASSERT_EQ(v.made.size(), 1u);
  EXPECT_EQ(copies, std::vector<std::string>{v.made[0].code});
  EXPECT_EQ(received("/v1/admin/invites"), 3) << "the held load, the make, the reload";
}

TEST_F(Invites, AnAnswerForAnAccountSwitchedMeanwhileIsDropped) {
  signInByEmail("admin@example.com");
  holdNextList();
  app->refreshInvites();
  ASSERT_EQ(held.get_future().wait_for(base::testing::Patience()), std::future_status::ready);
  const std::string before = app->invites.account;
  // Changed behind the back of `invites`, which still names the old account when the answer
  // arrives; matchInvites in the answer finds the difference.
  c().session->Account = "acct-other";
  releaseList();
  joinTasks();
  EXPECT_NE(before, "acct-other");
  EXPECT_EQ(app->invites.account, "acct-other");
  EXPECT_FALSE(app->invites.checked);
  EXPECT_FALSE(app->invites.loading);
}

TEST(InviteStates, UsedExpiredAndUnusedAgainstTheFramesTime) {
  const base::TimePoint now{std::chrono::seconds(1'000'000)};
  struct Case {
    cloud::Invite invite;
    inviteState want;
  };
  // The first case is both used and past its time, and used wins. An invite whose Expires equals
  // now still counts as unused; one second less is expired.
  const std::vector<Case> cases = {
      {{.Expires = 999'999, .UsedBy = "acct-1", .UsedAt = 1}, inviteState::used},
      {{.Expires = 999'999}, inviteState::expired},
      {{.Expires = 1'000'000}, inviteState::unused},
      {{.Expires = 1'000'001}, inviteState::unused},
  };
  for (const Case& c : cases) EXPECT_EQ(inviteStateAt(c.invite, now), c.want) << c.invite.Expires;
}

}  // namespace cloud_invites_test
}  // namespace kuvo::mac
