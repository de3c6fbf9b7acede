#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "apps/mac/internal/appstate/locale_test_support.h"
#include "apps/mac/internal/appstate/state.h"
#include "apps/mac/internal/appstate/state_test_support.h"
#include "apps/mac/internal/zibapi/errors.h"
#include "apps/mac/locales/deferred.h"
#include "base/testing/patience.h"

namespace kuvo::appstate {
namespace {

using namespace std::chrono_literals;

base::Error refusal(int status, std::string code) {
  return zibapi::NewEngineError(zibapi::Error{.Status = status, .Code = std::move(code)});
}

base::Result<zibapi::MeResponse> failed(base::Error err) { return base::Fail(std::move(err)); }

zibapi::MeResponse device(std::string status, std::string locked = "") {
  return {.DeviceID = "dev-1",
          .Name = "Desk",
          .Fingerprint = "AB:CD",
          .Status = std::move(status),
          .Locked = std::move(locked)};
}

// A started state over a scripted engine on a fake clock.
class LoopFixture : public ::testing::Test {
 protected:
  void start() {
    state_ = std::make_unique<State>(EngineDeps(store_, engine_, clock_));
    state_->Start(base::Background());
  }
  // Lets the loop through `waits` waits and returns their lengths, measured
  // between the calls of Me.
  std::vector<base::Duration> waits(size_t count) {
    for (size_t i = 1; i <= count; ++i) {
      engine_->WaitMeCalls(i);
      clock_.BlockUntilPending(1);
      clock_.AdvanceToNext();
    }
    engine_->WaitMeCalls(count + 1);
    const std::vector<base::TimePoint> calls = engine_->MeCalls();
    std::vector<base::Duration> out;
    for (size_t i = 1; i <= count; ++i) out.push_back(calls[i] - calls[i - 1]);
    return out;
  }
  void TearDown() override { state_.reset(); }

  base::FakeClock clock_;
  std::shared_ptr<MemoryStore> store_ = std::make_shared<MemoryStore>();
  std::shared_ptr<ScriptedEngine> engine_ = std::make_shared<ScriptedEngine>(clock_);
  std::unique_ptr<State> state_;
};

TEST(Backoff, DoublesUpToThirtySeconds) {
  const std::vector<base::Duration> want{1s, 2s, 4s, 8s, 16s, 30s, 30s, 30s};
  for (size_t attempt = 0; attempt < want.size(); ++attempt) {
    EXPECT_EQ(Backoff(1s, static_cast<int>(attempt)), want[attempt]) << attempt;
  }
  EXPECT_EQ(Backoff(100ms, 5), 3200ms);
  EXPECT_EQ(Backoff(1s, 1000), 30s);
}

TEST_F(LoopFixture, FailuresBackOffOnTheClock) {
  engine_->ScriptMe({failed(base::Error::New("refused")), failed(refusal(500, "")),
                     failed(refusal(403, "account-")), failed(base::Error::New("x")),
                     failed(base::Error::New("x")), failed(base::Error::New("x")),
                     failed(base::Error::New("x"))});
  start();
  EXPECT_EQ(waits(7), (std::vector<base::Duration>{1s, 2s, 4s, 8s, 16s, 30s, 30s}));
  EXPECT_EQ(state_->Snapshot().Connection, Connection::Reconnecting);
}

TEST_F(LoopFixture, WaitingAndLocksPollButStillCount) {
  engine_->ScriptMe({failed(refusal(403, "pending")), device("pending"),
                     failed(refusal(403, "account-unjoined")), device("active", "unpaid"),
                     failed(base::Error::New("x"))});
  start();
  EXPECT_EQ(waits(5), (std::vector<base::Duration>{2s, 2s, 2s, 2s, 16s}));
}

// A join or a confirmed pairing elsewhere ends the loop's poll: the engine
// is asked again at once, the clock never moving. A wake does not carry over
// to the next wait: the poll after it still takes its 2 s. (The answers keep the device
// locked, so the loop's poll is the only sleeper the test waits for.)
TEST_F(LoopFixture, CheckNowAsksAgainWithoutWaitingOutThePoll) {
  engine_->ScriptMe({failed(refusal(403, "account-unjoined")), failed(refusal(403, "pending")),
                     failed(refusal(403, "pending")), failed(refusal(403, "pending"))});
  start();
  for (size_t i = 1; i <= 2; ++i) {
    engine_->WaitMeCalls(i);
    clock_.BlockUntilPending(1);
    state_->CheckNow();
  }
  engine_->WaitMeCalls(3);
  std::vector<base::TimePoint> calls = engine_->MeCalls();
  EXPECT_EQ(calls[1], calls[0]);
  EXPECT_EQ(calls[2], calls[0]);
  clock_.BlockUntilPending(1);
  clock_.AdvanceToNext();
  engine_->WaitMeCalls(4);
  calls = engine_->MeCalls();
  EXPECT_EQ(calls[3] - calls[2], 2s);
}

TEST_F(LoopFixture, StatesFollowTheDeviceRecord) {
  engine_->ScriptMe({failed(refusal(403, "account-unjoined"))});
  start();
  engine_->WaitMeCalls(1);
  clock_.BlockUntilPending(1);
  Snapshot s = state_->Snapshot();
  EXPECT_EQ(s.Connection, Connection::Disabled);
  EXPECT_EQ(s.Note, "unjoined");
  EXPECT_EQ(s.BaseURL, "http://127.0.0.1:1");

  engine_->ScriptMe({device("pending")});
  clock_.AdvanceToNext();
  engine_->WaitMeCalls(2);
  clock_.BlockUntilPending(1);
  s = state_->Snapshot();
  EXPECT_EQ(s.Connection, Connection::Waiting);
  EXPECT_EQ(s.DeviceName, "Desk");
  EXPECT_EQ(s.Fingerprint, "AB:CD");
}

TEST_F(LoopFixture, StreamEndRestartsTheBackoff) {
  const base::Error down = base::Error::New("x");
  engine_->ScriptMe({device("active"), failed(down), failed(down), failed(down), device("active"),
                     failed(down), failed(down)});
  engine_->ScriptEvents({base::Error::New("stream over"), base::Error::New("stream over")});
  start();
  // A stream brought up at the first try waits 1 s after it ends; one brought
  // up at the fifth waits that attempt's 16 s; then the counter restarts.
  EXPECT_EQ(waits(7), (std::vector<base::Duration>{1s, 2s, 4s, 8s, 16s, 2s, 4s}));
}

TEST_F(LoopFixture, OnlineWhileTheStreamIsUp) {
  engine_->ScriptMe({device("active")});
  start();
  engine_->WaitMeCalls(1);
  EXPECT_TRUE(base::testing::Eventually(
      [&] { return state_->Snapshot().Connection == Connection::Online; }));
}

TEST_F(LoopFixture, RevokedDeviceExpiresAndTheLoopEnds) {
  testing::Language en("en");
  engine_->ScriptMe({failed(refusal(403, "revoked"))});
  start();
  engine_->WaitMeCalls(1);
  ASSERT_TRUE(base::testing::Eventually(
      [&] { return state_->Snapshot().Connection == Connection::Expired; }));
  const Snapshot s = state_->Snapshot();
  EXPECT_EQ(s.Connection, Connection::Expired);
  EXPECT_EQ(s.Note, "This device has been removed. Pair again.");
  // The loop has ended rather than gone to sleep: nothing waits on the clock.
  state_.reset();
  EXPECT_EQ(clock_.Pending(), 0);
  EXPECT_EQ(engine_->MeCalls().size(), 1u);
}

TEST_F(LoopFixture, RevokedNoteReadsInWords) {
  testing::Language en("en");
  engine_->ScriptMe({device("active")});
  engine_->ScriptEvents({refusal(403, "revoked")});
  start();
  engine_->WaitMeCalls(1);
  clock_.BlockUntilPending(1);  // the wait after the stream ended
  const Snapshot s = state_->Snapshot();
  EXPECT_EQ(s.Connection, Connection::Reconnecting);  // the loop asks Me again, which settles it
  engine_->ScriptMe({failed(refusal(403, "revoked"))});
  clock_.AdvanceToNext();
  engine_->WaitMeCalls(2);
  ASSERT_TRUE(base::testing::Eventually(
      [&] { return state_->Snapshot().Connection == Connection::Expired; }));
  EXPECT_EQ(state_->Snapshot().Connection, Connection::Expired);
  EXPECT_EQ(state_->Snapshot().Note, "This device has been removed. Pair again.");
}

TEST(StateStart, WithoutCredentialsGoesUnpaired) {
  State state(Deps{.Store = std::make_shared<MemoryStore>()});
  state.Start(base::Background());
  const Snapshot s = state.Snapshot();
  EXPECT_EQ(s.Connection, Connection::Unpaired);
  EXPECT_EQ(s.PairingError, "");
}

TEST(StateStart, UnreadableCredentialsGiveAPairingError) {
  testing::Language en("en");
  auto store = std::make_shared<MemoryStore>();
  store->loadError = base::Error::New("credfile: damaged");
  State state(Deps{.Store = store});
  state.Start(base::Background());
  const Snapshot s = state.Snapshot();
  EXPECT_EQ(s.Connection, Connection::Unpaired);
  EXPECT_EQ(s.PairingError, "Couldn’t read local credentials. Try again shortly.");
}

TEST(StateStart, CredentialsWithoutAUsableKeyGoUnpaired) {
  auto store = std::make_shared<MemoryStore>();
  store->stored =
      zibapi::Credentials{.URL = "http://127.0.0.1:1", .DeviceID = "d", .PrivateKey = "junk"};
  State state(Deps{.Store = store});
  state.Start(base::Background());
  EXPECT_EQ(state.Snapshot().Connection, Connection::Unpaired);
}

// A credential store whose first read waits until the test lets it go.
class HeldStore final : public zibapi::Store {
 public:
  base::Result<zibapi::Credentials> Load() override {
    std::unique_lock lock(mu);
    ++loads;
    entered.notify_all();
    released.wait(lock, [this] { return go; });
    return base::Fail(zibapi::ErrNoCredentials());
  }
  base::Result<void> Save(const zibapi::Credentials&) override { return base::Ok(); }
  base::Result<void> Delete() override { return base::Ok(); }

  std::mutex mu;
  std::condition_variable entered, released;
  int loads = 0;  // guarded by mu
  bool go = false;
};

// The application starts the state on a background task and may drop it
// (tests do) before that start is over: the drop waits for the start, and the
// automatic pairing that an unpaired start would begin is not spawned on a
// state being torn down.
TEST(StateStart, AStateDroppedDuringItsStartWaitsForItAndSpawnsNothingAfter) {
  auto store = std::make_shared<HeldStore>();
  auto state = std::make_unique<State>(Deps{.Store = store});
  State* raw = state.get();
  state->StartInBackground(base::Background());
  {
    std::unique_lock lock(store->mu);
    store->entered.wait(lock, [&] { return store->loads == 1; });
  }
  std::thread drop([&] { state.reset(); });
  EXPECT_TRUE(base::testing::Eventually([&] { return StateTestAccess::Closing(*raw); }));
  {
    std::lock_guard lock(store->mu);
    store->go = true;
  }
  store->released.notify_all();
  drop.join();
  std::lock_guard lock(store->mu);
  EXPECT_EQ(store->loads, 1);  // automatic pairing reads the store first
}

}  // namespace
}  // namespace kuvo::appstate
