// The feedback drafts, the privacy records and the account-link operations of
// the state model, on a scripted engine and a privacy folder of the test's.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "apps/mac/internal/appstate/deferred_errors.h"
#include "apps/mac/internal/appstate/privacy.h"
#include "apps/mac/internal/appstate/standin_state_test_support.h"
#include "apps/mac/internal/appstate/state.h"
#include "apps/mac/internal/appstate/state_test_support.h"
#include "apps/mac/internal/zibapi/errors.h"
#include "apps/mac/locales/deferred.h"
#include "base/filepath.h"
#include "base/files.h"
#include "base/testing/patience.h"

namespace kuvo::appstate {
namespace account_link_test {

using Drafts = std::vector<std::pair<int64_t, std::string>>;

// An engine that offers the feedback and account-link calls, each answering
// through its function and noting what it was asked.
class LinkEngine final : public UnscriptedCoreAPI,
                         public FeedbackCaller,
                         public CloudCaller,
                         public CloudUsersLastCaller,
                         public CloudUsersCaller {
 public:
  // Each of the four accessors returns this same object, so calls made through different
  // interfaces land in one `calls` list, in the order they were made.
  FeedbackCaller* feedbackCaller() override { return this; }
  CloudCaller* cloudCaller() override { return this; }
  CloudUsersLastCaller* cloudUsersLastCaller() override { return this; }
  CloudUsersCaller* cloudUsersCaller() override { return this; }

  base::Result<void> SettleFeedback(const base::Context&, int64_t draft,
                                    std::string_view outcome) override {
    // The request is noted before the error check, so a refused settle appears in `calls` as well;
    // the settling test counts on that.
    calls.push_back("settle " + std::to_string(draft) + " " + std::string(outcome));
    if (settleError) return base::Fail(settleError);
    return base::Ok();
  }
  base::Result<std::vector<zibapi::CloudPending>> CloudPending(const base::Context&) override {
    calls.push_back("pending");
    return std::vector<zibapi::CloudPending>{{.Device = "d1", .Name = "Phone"}};
  }
  base::Result<void> CloudAllow(const base::Context&, std::string_view device,
                                bool allow) override {
    calls.push_back("allow " + std::string(device) + (allow ? " yes" : " no"));
    return base::Ok();
  }
  // Answers with At = 7 where CloudUsers answers 8, so a test can tell from the value alone which
  // of the two calls reached it.
  base::Result<zibapi::CloudUsers> CloudUsersLast(const base::Context&) override {
    calls.push_back("users last");
    if (usersError) return base::Fail(usersError);
    return zibapi::CloudUsers{.At = 7};
  }
  base::Result<zibapi::CloudUsers> CloudUsers(const base::Context&, bool fresh) override {
    // The flag becomes part of the noted text, which lets a test check that `fresh` was passed
    // through and not dropped on the way.
    calls.push_back(fresh ? "users fresh" : "users");
    if (usersError) return base::Fail(usersError);
    return zibapi::CloudUsers{.At = 8};
  }

  std::vector<std::string> calls;  // the test's thread only
  // An empty error means success. A test sets this or usersError to make the matching call fail,
  // and assigns base::Error() to let it succeed again.
  base::Error settleError;
  base::Error usersError;
};

// A state over the link engine (or none), with a privacy folder of its own
// that the test removes.
class AccountLink : public ::testing::Test {
 protected:
  void SetUp() override {
    base::Result<std::string> made = base::MkdirTemp("", "appstate-privacy-*");
    ASSERT_TRUE(made) << made.error().Message();
    root_ = *made;
    privacy_ = base::filepath::Join({root_, "home", "privacy"});
    Deps deps{.Store = std::make_shared<MemoryStore>(), .Clock = &clock_, .PrivacyDir = privacy_};
    // The counter is atomic because some tests run CheckPrivacy on a second thread while the
    // test's own thread goes on.
    deps.OnChange = [this] { ++changes_; };
    state_ = std::make_unique<State>(std::move(deps));
  }
  void TearDown() override {
    // The state goes before the folder it reads, and while the clock and the counter it was given
    // pointers to still exist.
    state_.reset();
    (void)base::RemoveAll(root_);
  }

  // Tests that leave this out run the state with no engine at all. The fixture keeps its own
  // pointer, so `calls` can be read and the errors changed after linking.
  void link() { StateTestAccess::SetAPI(*state_, engine_); }
  // Delivers a frame the way the engine would. The tests read the drafts right after it, so they
  // rely on the frame being handled before HandleFrame returns.
  void push(std::string_view payload) {
    state_->HandleFrame(base::Background(), "feedback", payload);
  }
  // Reduces the drafts to id and text, so the comparisons say nothing about the creation time.
  Drafts drafts() const {
    Drafts out;
    for (const zibapi::FeedbackDraft& draft : state_->FeedbackDrafts())
      out.emplace_back(draft.ID, draft.Text);
    return out;
  }
  // A failed ASSERT here leaves only this helper, not the test that called it. The folder is made
  // on each call, so a test can write records in any order without preparing it.
  void writeRecord(std::string_view name, std::string_view json) {
    ASSERT_TRUE(base::MkdirAll(privacy_, 0700));
    ASSERT_TRUE(base::WriteFile(base::filepath::Join({privacy_, name}), json, 0600));
  }
  std::vector<std::string> programs() const {
    std::vector<std::string> out;
    // The local keeps the shared list alive during the loop; the snapshot it came from is a
    // temporary that is gone after this line. A null list gives the same empty result as a list
    // without records.
    SharedList<Privacy> list = state_->Snapshot().Privacy;
    if (list != nullptr)
      for (const Privacy& record : *list) out.push_back(record.Responsible);
    return out;
  }

  base::FakeClock clock_;
  std::string root_;
  std::string privacy_;
  std::shared_ptr<LinkEngine> engine_ = std::make_shared<LinkEngine>();
  std::unique_ptr<State> state_;
  std::atomic<int> changes_{0};
};

constexpr std::string_view kTwoDrafts =
    R"({"drafts":[{"id":1,"createdAt":5,"text":"a"},{"id":2,"createdAt":6,"text":"b"}]})";

TEST_F(AccountLink, FeedbackFramesReplaceTheListAndBadOnesChangeNothing) {
  EXPECT_TRUE(drafts().empty());
  push(kTwoDrafts);
  EXPECT_EQ(drafts(), (Drafts{{1, "a"}, {2, "b"}}));
  struct Case {
    std::string payload;
    Drafts want;
  };
  // The cases share one state and run in order, so each starts from what the one before left. The
  // two unusable payloads keep drafts 1 and 2, the next replaces both with draft 3 instead of
  // adding to them, and an empty array clears the list.
  const std::vector<Case> cases = {
      {"not json", {{1, "a"}, {2, "b"}}},
      {R"({"drafts":"x"})", {{1, "a"}, {2, "b"}}},
      {R"({"drafts":[{"id":3,"createdAt":1,"text":"c"}]})", {{3, "c"}}},
      {R"({"drafts":[]})", {}},
  };
  for (const Case& c : cases) {
    push(c.payload);
    EXPECT_EQ(drafts(), c.want) << c.payload;
  }
}

// No engine is linked here, so there is nobody to tell. The expected answer is still success, and
// both drafts stay.
TEST_F(AccountLink, SettlingWithoutTheEngineCallKeepsTheDraftAndSucceeds) {
  push(kTwoDrafts);
  EXPECT_TRUE(state_->SettleFeedback(base::Background(), 1, "sent"));
  EXPECT_EQ(drafts().size(), 2u);
}

TEST_F(AccountLink, SettlingRemovesEveryDraftWithTheIdAndAFailureKeepsThem) {
  link();
  // Id 4 appears twice, with 9 between them, so removing just the first match or a neighbouring
  // run would be noticed.
  push(R"({"drafts":[{"id":4,"text":"x"},{"id":9,"text":"y"},{"id":4,"text":"z"}]})");
  engine_->settleError = EngineRefusal(500, "boom");
  base::Result<void> failed = state_->SettleFeedback(base::Background(), 4, "dismissed");
  ASSERT_FALSE(failed);
  // The engine's own error must come back unchanged, not a reworded copy. All three drafts stay,
  // as a settle that failed has settled nothing.
  EXPECT_TRUE(failed.error().SameAs(engine_->settleError));
  EXPECT_EQ(drafts().size(), 3u);

  // With the error cleared the same id can be settled again. Both drafts with id 4 go and only 9
  // remains.
  engine_->settleError = base::Error();
  EXPECT_TRUE(state_->SettleFeedback(base::Background(), 4, "sent"));
  EXPECT_EQ(drafts(), (Drafts{{9, "y"}}));
  // Exactly two requests: the refused one was not repeated behind the caller's back, and each
  // outcome word arrived as given.
  EXPECT_EQ(engine_->calls, (std::vector<std::string>{"settle 4 dismissed", "settle 4 sent"}));
}

TEST_F(AccountLink, UnpairKeepsTheDraftsAndTheRecords) {
  link();
  push(kTwoDrafts);
  writeRecord("node.json", R"({"responsible":"/bin/node","permissions":{}})");
  // Loads the record into the state first; without this the list would be empty before Unpair and
  // the check below could not show that it was kept.
  state_->RefreshPrivacy();
  ASSERT_TRUE(state_->Unpair());
  EXPECT_EQ(drafts().size(), 2u);
  EXPECT_EQ(programs(), std::vector<std::string>{"/bin/node"});
}

// Eight files are written and two count. The other six each break one rule: a hidden name, another
// extension, null permissions, an empty program, broken JSON, and a name that is nothing but the
// extension.
TEST_F(AccountLink, ThePrivacyFolderGivesValidVisibleJSONRecordsSorted) {
  writeRecord("node.json", R"({"responsible":"/usr/bin/node","checkedAt":1700,)"
                           R"("permissions":{"fullDisk":"granted","screen":"denied"}})");
  // Written after node.json but expected first, so the result cannot simply follow the order of
  // writing. Empty permissions are accepted, unlike null ones.
  writeRecord("b.json", R"({"responsible":"/b","permissions":{}})");
  writeRecord(".hidden.json", R"({"responsible":"/hidden","permissions":{}})");
  writeRecord("notes.txt", R"({"responsible":"/notes","permissions":{}})");
  writeRecord("null.json", R"({"responsible":"/null","permissions":null})");
  writeRecord("nobody.json", R"({"responsible":"","permissions":{}})");
  writeRecord("broken.json", R"({"responsible":)");
  // This name ends in .json but also begins with a dot, so it is left out like the hidden record
  // above.
  writeRecord(".json", R"({"responsible":"/dot","permissions":{}})");
  std::vector<Privacy> records = readPrivacy(privacy_);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].Responsible, "/b");
  EXPECT_EQ(records[1], (Privacy{.Responsible = "/usr/bin/node",
                                 .CheckedAt = 1700,
                                 .Permissions = {{"fullDisk", "granted"}, {"screen", "denied"}}}));
  // A folder that does not exist reads as no records, not as a failure.
  EXPECT_TRUE(readPrivacy(base::filepath::Join({root_, "missing"})).empty());
}

TEST_F(AccountLink, CheckingWithAnEndedContextStillAsksAndReadsOnce) {
  writeRecord("node.json", R"({"responsible":"/usr/bin/node","permissions":{}})");
  auto [cancelled, cancel] = base::WithCancel(base::Background());
  // The context has ended before the call, so no wait can run its course. What remains is the
  // request file and a single read, which gives one change where a full check gives three.
  cancel();
  state_->CheckPrivacy(cancelled);
  EXPECT_EQ(changes_.load(), 1);
  EXPECT_EQ(programs(), std::vector<std::string>{"/usr/bin/node"});
  base::Result<base::FileInfo> refresh = base::Stat(base::filepath::Join({privacy_, ".refresh"}));
  ASSERT_TRUE(refresh);
  // The request file is readable and writable by its owner alone.
  EXPECT_EQ(refresh->Permissions(), 0600u);
  base::Result<std::string> stamp = base::ReadFile(base::filepath::Join({privacy_, ".refresh"}));
  ASSERT_TRUE(stamp);
  // Nothing advances the fake clock in this test, so the stamp is the time the clock starts at.
  EXPECT_EQ(*stamp, "2026-01-01T00:00:00Z");
}

TEST_F(AccountLink, CheckingMakesTheFolderAndReadsAgainAfterEachWait) {
  // CheckPrivacy waits on the fake clock, which moves only when this test advances it, so it needs
  // a thread of its own.
  std::thread check([this] { state_->CheckPrivacy(base::Background()); });
  // Wait until the check is asleep before touching the clock. Time advanced earlier would be lost:
  // the wait would then start from the later time and never end.
  clock_.BlockUntilPending(1);
  base::Result<base::FileInfo> folder = base::Stat(privacy_);
  ASSERT_TRUE(folder);
  EXPECT_EQ(folder->Permissions(), 0700u);
  // The first read found the new folder empty. It still counts as one change in the total below.
  EXPECT_TRUE(programs().empty());
  writeRecord("a.json", R"({"responsible":"/a","permissions":{}})");
  clock_.Advance(std::chrono::milliseconds(1500));
  // The check is asleep again only after its second read is finished, so the list can be examined
  // here without a race.
  clock_.BlockUntilPending(1);
  EXPECT_EQ(programs(), std::vector<std::string>{"/a"});
  writeRecord("b.json", R"({"responsible":"/b","permissions":{}})");
  clock_.Advance(std::chrono::seconds(2));
  check.join();
  EXPECT_EQ(programs(), (std::vector<std::string>{"/a", "/b"}));
  // One change for each read: the empty folder, then /a, then /a and /b.
  EXPECT_EQ(changes_.load(), 3);
}

TEST_F(AccountLink, CheckingAgainstTheStandinEngineReadsTheRecordsItRewrites) {
  // The engine's own clock: its records carry its time of checking.
  base::FakeClock engineClock(base::TimePoint(std::chrono::milliseconds(1'800'000'000'000)));
  const std::string node = "/opt/zib/bin/node";
  // The engine's home is the parent of the state's privacy folder, so both work on the same files
  // and meet only there. Each has its own clock, so advancing one does not wake the other.
  base::Result<std::unique_ptr<standin::zib::Engine>> engine = standin::zib::Engine::Start(
      {.clock = &engineClock,
       .home = base::filepath::Join({root_, "home"}),
       .privacy = {{.responsible = node, .permissions = {{"screenRecording", "denied"}}}}});
  ASSERT_TRUE(engine) << engine.error().Message();
  state_->RefreshPrivacy();
  ASSERT_EQ(programs(), std::vector<std::string>{node});

  // Granted in System Settings since the engine last checked.
  (*engine)->SetPrivacy({{.responsible = node, .permissions = {{"screenRecording", "granted"}}}});
  // Moves the engine from 1,800,000,000,000 to 1,800,000,030,000 milliseconds, the CheckedAt
  // expected below. A record left from the start would still carry the earlier time.
  engineClock.Advance(std::chrono::seconds(30));
  std::thread check([this] { state_->CheckPrivacy(base::Background()); });
  clock_.BlockUntilPending(1);
  const std::string refresh = base::filepath::Join({privacy_, ".refresh"});
  // The engine works in real time on its own, so this polls. The vanished file is taken as the
  // sign that it answered; the state's clock must not move before that, or the second read could
  // find the old record.
  EXPECT_TRUE(base::testing::Eventually([&] { return !base::PathExists(refresh); },
                                        std::chrono::milliseconds(10)))
      << "the engine never took the request";
  clock_.Advance(std::chrono::milliseconds(1500));
  clock_.BlockUntilPending(1);
  SharedList<Privacy> records = state_->Snapshot().Privacy;
  // A null list is compared as an empty one, so a failure prints the difference instead of
  // crashing on the dereference.
  EXPECT_EQ(records ? *records : std::vector<Privacy>(),
            (std::vector<Privacy>{{.Responsible = node,
                                   .CheckedAt = 1'800'000'030'000,
                                   .Permissions = {{"screenRecording", "granted"}}}}));
  // Releases the second wait; without it the join below would never return.
  clock_.Advance(std::chrono::seconds(2));
  check.join();
}

// Sets or clears an environment variable for one test.
class EnvVar {
 public:
  // Keeps the pointer to the name, so the name must outlive this object, as the literals used here
  // do.
  EnvVar(const char* name, const char* value) : name_(name) {
    // The old value is copied, because a later setenv or unsetenv may invalidate what getenv
    // returned.
    if (const char* old = std::getenv(name)) old_ = old;
    // A null value removes the variable and an empty string sets it to nothing. The two are
    // different states, and the test below checks both.
    if (value == nullptr) {
      ::unsetenv(name);
    } else {
      ::setenv(name, value, 1);
    }
  }
  // Puts back what was there, including not being set at all. Nested objects for one name restore
  // correctly because scopes end in reverse order.
  ~EnvVar() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(PrivacyDir, OverrideThenEngineHomeThenUserHome) {
  // Set for the whole test, so the last fallback does not depend on who runs it.
  EnvVar home("HOME", "/Users/ann");
  {
    EnvVar zib("ZIB_HOME", "/srv/zib");
    // An explicit folder wins although ZIB_HOME is set too, and it is used as given, with nothing
    // appended.
    EXPECT_EQ(privacyDir("/custom"), "/custom");
    EXPECT_EQ(privacyDir(""), "/srv/zib/privacy");
  }
  {
    // An empty ZIB_HOME counts as not set. Otherwise the result would be a path with no home in
    // front of it.
    EnvVar zib("ZIB_HOME", "");
    EXPECT_EQ(privacyDir(""), "/Users/ann/.zib/privacy");
  }
  EnvVar zib("ZIB_HOME", nullptr);
  EXPECT_EQ(privacyDir(""), "/Users/ann/.zib/privacy");
}

TEST_F(AccountLink, WithoutTheEngineCallsTheLinkOperationsSayNotConnected) {
  base::Result<std::vector<zibapi::CloudPending>> pending =
      state_->CloudPending(base::Background());
  ASSERT_FALSE(pending);
  EXPECT_TRUE(pending.error().SameAs(NotConnectedError()));
  // The same error also has to read as the catalogue's sentence when it is turned into text for
  // the user.
  EXPECT_EQ(locales::ErrorText(pending.error()), CatalogText("actionNotConnected"));
  base::Result<void> allowed = state_->CloudAllow(base::Background(), "d1", true);
  ASSERT_FALSE(allowed);
  EXPECT_TRUE(allowed.error().SameAs(NotConnectedError()));
  // Runs the stored and the fresh read through the same checks, since both must refuse in the same
  // words.
  for (bool last : {true, false}) {
    base::Result<zibapi::CloudUsers> users = last ? state_->CloudUsersLast(base::Background())
                                                  : state_->CloudUsers(base::Background(), true);
    ASSERT_FALSE(users);
    EXPECT_EQ(users.error().Message(), CatalogText("actionNotConnected"));
  }
}

TEST_F(AccountLink, TheLinkOperationsReachTheEngine) {
  link();
  base::Result<std::vector<zibapi::CloudPending>> pending =
      state_->CloudPending(base::Background());
  ASSERT_TRUE(pending);
  ASSERT_EQ(pending->size(), 1u);
  EXPECT_EQ((*pending)[0].Device, "d1");
  EXPECT_TRUE(state_->CloudAllow(base::Background(), "d1", false));
  base::Result<zibapi::CloudUsers> last = state_->CloudUsersLast(base::Background());
  ASSERT_TRUE(last);
  EXPECT_EQ(last->At, 7);
  base::Result<zibapi::CloudUsers> fresh = state_->CloudUsers(base::Background(), true);
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->At, 8);
  // The whole list is compared, so an extra, missing or reordered request fails, as would a lost
  // device name or a flipped answer.
  EXPECT_EQ(engine_->calls,
            (std::vector<std::string>{"pending", "allow d1 no", "users last", "users fresh"}));
}

TEST_F(AccountLink, AccountUsersPassTheMissingPageOnAndWordOtherFailures) {
  link();
  engine_->usersError = zibapi::ErrNoCloudUsersPage();
  base::Result<zibapi::CloudUsers> noPage = state_->CloudUsers(base::Background(), false);
  ASSERT_FALSE(noPage);
  // The missing page keeps its identity, so a caller can recognise it and treat it differently
  // from a failure.
  EXPECT_TRUE(noPage.error().SameAs(zibapi::ErrNoCloudUsersPage()));

  engine_->usersError = EngineRefusal(500, "boom");
  base::Result<zibapi::CloudUsers> failed = state_->CloudUsers(base::Background(), false);
  ASSERT_FALSE(failed);
  // The new error no longer matches the engine's; only the wording made from it remains.
  EXPECT_FALSE(base::Is(failed.error(), engine_->usersError));
  EXPECT_EQ(failed.error().Message(), Describe(kDescribe, engine_->usersError));
  EXPECT_FALSE(failed.error().Message().empty());

  base::Result<zibapi::CloudUsers> lastFailed = state_->CloudUsersLast(base::Background());
  ASSERT_FALSE(lastFailed);
  // CloudUsersLast differs from CloudUsers here: it hands the engine's error back as it came.
  EXPECT_TRUE(lastFailed.error().SameAs(engine_->usersError));
}

TEST_F(AccountLink, AWordedAccountUsersFailureKeepsTheRecordThatCameWithIt) {
  link();
  // One server answered, the other failed: the engine's failure carries what
  // it read, and the page may still want it.
  engine_->usersError = base::Error::WithPayload(zibapi::CloudUsers{.At = 9, .Sync = "one server"},
                                                 "partial", EngineRefusal(502, "partial"));
  base::Result<zibapi::CloudUsers> failed = state_->CloudUsers(base::Background(), true);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().Message(), Describe(kDescribe, engine_->usersError));
  EXPECT_FALSE(base::Is(failed.error(), engine_->usersError));
  // Replacing the error with a worded one must carry the payload over. The values 9 and "one
  // server" show that it is the engine's record and not a default one.
  const zibapi::CloudUsers* kept = base::As<zibapi::CloudUsers>(failed.error());
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->At, 9);
  EXPECT_EQ(kept->Sync, "one server");
}

}  // namespace account_link_test
}  // namespace kuvo::appstate
