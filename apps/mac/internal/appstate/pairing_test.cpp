/*
 * Drives State's pairing through its own calls, with a store, an engine and a command line that
 * the test controls. AutoPair has the command line run, the code claimed at the engine and the new
 * credentials stored by the time it returns; the command's later end then confirms the pairing or
 * rolls it back. Most tests therefore prepare the store and the failures, call AutoPair, end
 * process_, wait for the state, and then compare the snapshot and the store.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "apps/mac/internal/appstate/locale_test_support.h"
#include "apps/mac/internal/appstate/state.h"
#include "apps/mac/internal/appstate/state_test_support.h"
#include "apps/mac/internal/zibapi/errors.h"

namespace kuvo::appstate {
namespace {

// The character takes three bytes in UTF-8, so length in bytes and in characters differ:
// chinese(40) is 120 bytes but 40 characters.
std::string chinese(int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += "机";
  return out;
}

// A state whose engine command line and engine are played by the test: the
// command prints a pairing string for the scripted engine, and the test ends
// it as the user's confirmation would.
class PairingFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_->PairCall = [this](const base::Context&, std::string_view code,
                               std::string_view name) -> base::Result<zibapi::PairResponse> {
      std::lock_guard lock(mu_);
      // Recorded ahead of the refusal check, so a refused claim is kept too.
      claims_.push_back(std::string(code) + "/" + std::string(name));
      if (pairRefusal_) return base::Fail(pairRefusal_);
      return zibapi::PairResponse{
          .DeviceID = "dev-new", .Fingerprint = "NEW-FP", .Status = "pending"};
    };
    Deps deps = EngineDeps(store_, engine_, clock_);
    {
      std::lock_guard lock(store_->mu);
      store_->stored.reset();  // each test decides what is stored
    }
    deps.OnChange = waiter_.Hook();
    deps.RunPairCLI =
        [this](const base::Context& ctx,
               std::string_view fingerprint) -> base::Result<std::shared_ptr<zibcli::PairProcess>> {
      std::lock_guard lock(mu_);
      // Recorded ahead of the failure check, so cliRuns() also counts runs that fail.
      fingerprints_.push_back(std::string(fingerprint));
      if (cliFailure_) return base::Fail(cliFailure_);
      process_->Bind(ctx);
      // process_ is read at each call, so a test that pairs again can put a fresh one in its place
      // first.
      return std::shared_ptr<zibcli::PairProcess>(process_);
    };
    state_ = std::make_unique<State>(std::move(deps));
  }
  void TearDown() override {
    // Lets a pairing that still waits for its command come to an end; where the test already ended
    // it, this is a second End.
    process_->End(base::Error());
    // Destroyed by hand because the callbacks use mu_, claims_ and fingerprints_, which are
    // declared after state_ and would otherwise be gone before it.
    state_.reset();
  }
  // Returns a copy made under the lock, so each call shows the store as it is at that moment.
  std::optional<zibapi::Credentials> stored() {
    std::lock_guard lock(store_->mu);
    return store_->stored;
  }
  void store(zibapi::Credentials credentials) {
    std::lock_guard lock(store_->mu);
    store_->stored = std::move(credentials);
  }
  int cliRuns() {
    std::lock_guard lock(mu_);
    return static_cast<int>(fingerprints_.size());
  }
  // Ends the command line and waits until the state has taken its end in.
  void endCommand(base::Error result) {
    process_->End(std::move(result));
    // A failed ASSERT leaves only this helper; the calling test carries on after it.
    ASSERT_TRUE(waiter_.WaitFor(*state_, [](const Snapshot& s) { return !s.Pairing; }));
  }

  // Declared first, so it is set up before the other members and outlives them; the tests compare
  // English texts word for word.
  testing::Language en_{"en"};
  // Has to stay above engine_ and process_, whose initializers use it: members are initialized in
  // the order of declaration.
  base::FakeClock clock_;
  std::shared_ptr<MemoryStore> store_ = std::make_shared<MemoryStore>();
  std::shared_ptr<ScriptedEngine> engine_ = std::make_shared<ScriptedEngine>(clock_);
  std::shared_ptr<ScriptedPairProcess> process_ =
      std::make_shared<ScriptedPairProcess>(TestPairingLine(clock_.Now()));
  ChangeWaiter waiter_;
  std::unique_ptr<State> state_;
  std::mutex mu_;
  std::vector<std::string> fingerprints_;
  std::vector<std::string> claims_;
  // A default Error tests false, so engine and command line succeed until a test sets one of these
  // two; both are read at each call and can change between pairings.
  base::Error pairRefusal_;
  base::Error cliFailure_;
};

TEST_F(PairingFixture, ClaimsTheCodeAndWaitsForTheConfirmation) {
  ASSERT_TRUE(state_->AutoPair(base::Background(), "Studio").has_value());
  Snapshot s = state_->Snapshot();
  EXPECT_EQ(s.Connection, Connection::Waiting);
  EXPECT_TRUE(s.Pairing);
  EXPECT_EQ(s.DeviceName, "Studio");
  EXPECT_EQ(s.Fingerprint, "NEW-FP");
  EXPECT_EQ(s.BaseURL, "http://127.0.0.1:1");
  EXPECT_EQ(claims_, std::vector<std::string>{"code-1/Studio"});
  ASSERT_TRUE(stored().has_value());
  EXPECT_EQ(stored()->DeviceID, "dev-new");
  EXPECT_EQ(stored()->Route, "");

  // An empty error stands for the user's confirmation.
  endCommand(base::Error());
  s = state_->Snapshot();
  EXPECT_FALSE(s.Pairing);
  EXPECT_EQ(s.PairingError, "");
  EXPECT_EQ(stored()->DeviceID, "dev-new");
}

// A refused fingerprint rolls the pairing back; the credentials stored
// before it come back, and with none before, the store is emptied.
TEST_F(PairingFixture, RefusedConfirmationRollsBackToThePreviousCredentials) {
  // Both rounds share one State, so the second also shows that pairing can start again after a
  // roll-back.
  for (bool hadCredentials : {true, false}) {
    SCOPED_TRACE(hadCredentials);
    {
      std::lock_guard lock(store_->mu);
      // The first round leaves dev-1 in the store.
      store_->stored.reset();
    }
    if (hadCredentials) store(TestCredentials());
    process_ = std::make_shared<ScriptedPairProcess>(TestPairingLine(clock_.Now()));
    ASSERT_TRUE(state_->AutoPair(base::Background(), "Studio").has_value());
    endCommand(base::Error::New("Kuvo exited: exit status 1"));
    StateTestAccess::WaitIdle(*state_);  // the roll-back has stopped the loop
    const Snapshot s = state_->Snapshot();
    // The roll-back restores what is stored but does not reconnect with it: the state is unpaired
    // in both rounds.
    EXPECT_EQ(s.Connection, Connection::Unpaired);
    EXPECT_EQ(s.PairingError, "Kuvo didn’t confirm this Mac: Kuvo exited: exit status 1");
    EXPECT_EQ(s.DeviceName, "");
    EXPECT_EQ(s.Fingerprint, "");
    EXPECT_EQ(state_->currentAPI(), nullptr);
    if (hadCredentials) {
      ASSERT_TRUE(stored().has_value());
      EXPECT_EQ(stored()->DeviceID, "dev-1");
    } else {
      EXPECT_FALSE(stored().has_value());
    }
  }
}

TEST_F(PairingFixture, FailedRePairKeepsTheOldCredentials) {
  store(TestCredentials());
  // The refusal comes at the claim, so AutoPair itself fails and there is no command end to wait
  // for.
  pairRefusal_ = zibapi::NewEngineError(zibapi::Error{.Status = 400, .Code = "invalid-code"});
  base::Result<void> paired = state_->AutoPair(base::Background(), "Studio");
  ASSERT_FALSE(paired.has_value());
  ASSERT_TRUE(stored().has_value());
  EXPECT_EQ(stored()->DeviceID, "dev-1");
  const Snapshot s = state_->Snapshot();
  EXPECT_FALSE(s.Pairing);
  EXPECT_EQ(s.Connection, Connection::Unpaired);
  EXPECT_TRUE(s.PairingError.starts_with("Kuvo didn’t confirm this Mac: ")) << s.PairingError;
}

TEST_F(PairingFixture, FailedDeleteDuringTheRollBackIsReported) {
  ASSERT_TRUE(state_->AutoPair(base::Background(), "Studio").has_value());
  {
    std::lock_guard lock(store_->mu);
    // Set only after AutoPair has succeeded. Nothing was stored before the pairing, so the
    // roll-back has to delete, not restore.
    store_->deleteError = base::Error::New("disk full");
  }
  endCommand(base::Error::New("refused"));
  StateTestAccess::WaitIdle(*state_);
  EXPECT_EQ(state_->Snapshot().PairingError,
            "Kuvo didn’t confirm this Mac: refused; couldn’t delete local credentials");
}

TEST_F(PairingFixture, DeviceNamesOfOneToFortyCharacters) {
  const struct {
    std::string name;
    bool accepted;
  } cases[] = {{chinese(40), true}, {chinese(41), false}, {"", false}};
  for (const auto& c : cases) {
    process_ = std::make_shared<ScriptedPairProcess>(TestPairingLine(clock_.Now()));
    // Runs add up over the loop, so each case looks at the difference.
    const int runsBefore = cliRuns();
    base::Result<void> paired = state_->AutoPair(base::Background(), c.name);
    EXPECT_EQ(paired.has_value(), c.accepted) << c.name;
    // A refused name costs no run: it is checked before the command line starts.
    EXPECT_EQ(cliRuns() - runsBefore, c.accepted ? 1 : 0);
    if (c.accepted) {
      // Without this the pairing would still be running, and the next AutoPair would return
      // success without looking at its name.
      endCommand(base::Error());
      continue;
    }
    EXPECT_EQ(paired.error().Message(), "Use 1–40 characters for the device name.");
    EXPECT_EQ(state_->Snapshot().PairingError,
              "Kuvo didn’t confirm this Mac: Use 1–40 characters for the device name.");
  }
}

TEST_F(PairingFixture, SecondPairingWhileOneRunsDoesNothing) {
  ASSERT_TRUE(state_->AutoPair(base::Background(), "Studio").has_value());
  // The second call reports success, yet its name is dropped and no command is run.
  ASSERT_TRUE(state_->AutoPair(base::Background(), "Other").has_value());
  EXPECT_EQ(cliRuns(), 1);
  EXPECT_EQ(state_->Snapshot().DeviceName, "Studio");
}

TEST_F(PairingFixture, PairingStringsNeverReachTheTexts) {
  // The whole message is replaced, not just the pairing string in it: "bad line" is missing from
  // the expected texts as well.
  cliFailure_ = base::Error::New("bad line zibapp:1:c2VjcmV0");
  base::Result<void> paired = state_->AutoPair(base::Background(), "Studio");
  ASSERT_FALSE(paired.has_value());
  EXPECT_EQ(paired.error().Message(), "Couldn’t connect.");
  EXPECT_EQ(state_->Snapshot().PairingError, "Kuvo didn’t confirm this Mac: Couldn’t connect.");

  // process_ was not handed out by the failed run, so it can serve this one.
  cliFailure_ = base::Error();
  ASSERT_TRUE(state_->AutoPair(base::Background(), "Studio").has_value());
  endCommand(base::Error::New("echoed zibapp:1:c2VjcmV0"));
  // At the command's end the detail is left out altogether, along with its colon.
  EXPECT_EQ(state_->Snapshot().PairingError, "Kuvo didn’t confirm this Mac.");
}

TEST_F(PairingFixture, UnreadableCredentialsStopThePairing) {
  {
    std::lock_guard lock(store_->mu);
    store_->loadError = base::Error::New("credfile: damaged");
  }
  base::Result<void> paired = state_->AutoPair(base::Background(), "Studio");
  ASSERT_FALSE(paired.has_value());
  EXPECT_EQ(paired.error().Message(), "Couldn’t read local credentials. Try again shortly.");
  // The stored credentials are read before the command runs; without them a roll-back would have
  // nothing to restore.
  EXPECT_EQ(cliRuns(), 0);
}

TEST_F(PairingFixture, UnpairDuringTheConfirmationWait) {
  ASSERT_TRUE(state_->AutoPair(base::Background(), "Studio").has_value());
  // Both frames arrive during the wait, so that Unpair has one list to clear and one to keep.
  state_->HandleFrame(base::Background(), "alerts", R"({"alerts":[{"key":"k","title":"kept"}]})");
  state_->HandleFrame(base::Background(), "tasks", R"({"tasks":[{"id":1}]})");
  ASSERT_TRUE(state_->Unpair().has_value());
  Snapshot s = state_->Snapshot();
  EXPECT_EQ(s.Connection, Connection::Unpaired);
  EXPECT_EQ(s.Note, "Unpaired");
  EXPECT_FALSE(s.Pairing);
  EXPECT_FALSE(stored().has_value());
  EXPECT_TRUE(s.Tasks->empty());
  EXPECT_EQ(s.Alerts->size(), 1u);  // alerts stay

  // The command's later end is the old pairing's and changes nothing.
  process_->End(base::Error::New("terminated"));
  // Waits before looking again, as an end taken in after the snapshot would go unnoticed.
  StateTestAccess::WaitIdle(*state_);
  s = state_->Snapshot();
  EXPECT_EQ(s.PairingError, "");
  EXPECT_EQ(s.Note, "Unpaired");
  EXPECT_FALSE(stored().has_value());
}

// Unpair while a re-pairing saves its credentials: the pairing stands and
// Unpair then forgets it, or Unpair comes first and the pairing saves
// nothing; neither the new credentials nor the ones before them are left in
// the store. (Unpair is given a while to run ahead of the save, as it could
// before the two were ordered; ordered, it waits for the save instead.)
TEST_F(PairingFixture, UnpairWhileThePairingIsSavedLeavesNoCredentials) {
  // Old credentials make this a re-pairing, so a roll-back that restored them would show up as
  // well.
  store(TestCredentials());
  State* state = state_.get();
  // Has to be in place before AutoPair reaches its save. AutoPair's result is ignored, since
  // either order of the two is allowed.
  UnpairAtSave unpairing(*store_, state);
  (void)state_->AutoPair(base::Background(), "Studio");
  unpairing.Join();
  // The streamed part is evaluated only when the check fails, that is, when there is a value to
  // dereference.
  EXPECT_FALSE(stored().has_value()) << stored()->DeviceID;
  EXPECT_EQ(state_->Snapshot().Connection, Connection::Unpaired);
}

}  // namespace
}  // namespace kuvo::appstate
