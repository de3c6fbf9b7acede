/*
 * Tests how the state chooses its way to the engine: directly, with the route "", or over the
 * route "relay". The fixture drives SetRoute and judges it by the saved route, the number of
 * clients made and the snapshot. The RelayLearning tests let a running state fetch relay details
 * from the engine and save them with the credentials, once with Unpair running against that save.
 * State and test share one MemoryStore, so a test takes the store's mu when it touches the
 * credentials of a running state.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "apps/mac/internal/appstate/locale_test_support.h"
#include "apps/mac/internal/appstate/state.h"
#include "apps/mac/internal/appstate/state_test_support.h"
#include "base/base64.h"

namespace kuvo::appstate {
namespace {

// Host is computed from the same 32 bytes that Key encodes, so the two belong together; change the
// key in one place only.
zibapi::RelayInfo validRelay() {
  const std::string key(32, '\x07');
  return zibapi::RelayInfo{.URL = "wss://relay.example",
                           .Account = "abcdefghijklmnopqrstuv",
                           .Host = zibapi::detail::RelayHostID(key),
                           .Key = base::base64::Encode(key, base::base64::kStd),
                           .Token = std::string(40, 't')};
}

class RouteFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // Checked first, so that a mistake in the helper shows here and not as a route that is refused
    // for no clear reason.
    ASSERT_TRUE(validRelay().Valid());
    // Must be in the store before Start, so that the state comes up paired, with an empty route
    // and no relay details.
    store_->stored = TestCredentials();
    state_ = std::make_unique<State>(Deps{
        .Store = store_,
        .NewClient = [this](std::string_view,
                            std::shared_ptr<zibapi::Signer>) -> base::Result<std::shared_ptr<API>> {
          // Counted before the refusal, so failed attempts are in the number too.
          ++clients_;
          if (refuseClients_) return base::Fail(base::Error::New("zibapi: no client"));
          // Each client is the same engine object, so a reconnect shows only in the count.
          return engine_;
        },
        .Clock = &clock_,
    });
    state_->Start(base::Background());
  }
  // Ends the state while the clock, the store and the counters it uses still exist.
  void TearDown() override { state_.reset(); }
  std::string storedRoute() {
    std::lock_guard lock(store_->mu);
    return store_->stored->Route;
  }

  testing::Language en_{"en"};
  base::FakeClock clock_;
  std::shared_ptr<MemoryStore> store_ = std::make_shared<MemoryStore>();
  std::shared_ptr<ScriptedEngine> engine_ = std::make_shared<ScriptedEngine>(clock_);
  // Atomic, so that NewClient may run on another thread than the test.
  std::atomic<int> clients_{0};
  std::atomic<bool> refuseClients_{false};
  std::unique_ptr<State> state_;
};

TEST_F(RouteFixture, RelayWithoutDetailsIsRefused) {
  base::Result<void> result = state_->SetRoute("relay");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().Message(), "No relay is configured in Kuvo.");
  EXPECT_EQ(storedRoute(), "");
  // The one client is from Start; the refused switch made none.
  EXPECT_EQ(clients_.load(), 1);
}

TEST_F(RouteFixture, SameRouteDoesNothing) {
  EXPECT_TRUE(state_->SetRoute(""));
  EXPECT_EQ(clients_.load(), 1);
}

TEST_F(RouteFixture, SwitchSavesReconnectsAndNotesTheRoute) {
  {
    // Written behind the back of the running state. SetRoute still finds the details, so it goes
    // by the store and not by what was there at Start.
    std::lock_guard lock(store_->mu);
    store_->stored->Relay = validRelay();
  }
  ASSERT_TRUE(state_->SetRoute("relay"));
  EXPECT_EQ(storedRoute(), "relay");
  EXPECT_EQ(clients_.load(), 2);
  Snapshot s = state_->Snapshot();
  EXPECT_TRUE(s.RelayKnown);
  EXPECT_TRUE(s.ViaRelay);

  ASSERT_TRUE(state_->SetRoute(""));
  EXPECT_EQ(storedRoute(), "");
  s = state_->Snapshot();
  // Going back to the direct route changes only the route; the relay details stay known.
  EXPECT_TRUE(s.RelayKnown);
  EXPECT_FALSE(s.ViaRelay);
}

TEST_F(RouteFixture, NothingIsSavedWhenNoClientCanBeMade) {
  {
    std::lock_guard lock(store_->mu);
    store_->stored->Relay = validRelay();
  }
  // Set only after SetUp, so the first client could still be made.
  refuseClients_ = true;
  base::Result<void> result = state_->SetRoute("relay");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().Message(), "zibapi: no client");
  // The client comes before the save: a switch that fails leaves the old route stored, and the
  // next start does not try a route that never had a client.
  EXPECT_EQ(storedRoute(), "");
}

}  // namespace
}  // namespace kuvo::appstate

namespace kuvo::appstate {
namespace {

// An active device learns the relay details its engine offers, keeps its
// route, and never asks again once the credentials hold valid ones.
TEST(RelayLearning, StoresOfferedDetailsOnce) {
  for (bool known : {false, true}) {
    SCOPED_TRACE(known);
    base::FakeClock clock;
    auto store = std::make_shared<MemoryStore>();
    auto engine = std::make_shared<ScriptedEngine>(clock);
    std::atomic<int> asked = 0;
    engine->RelayRead =
        [&](const base::Context&) -> base::Result<std::optional<zibapi::RelayInfo>> {
      ++asked;
      return std::optional<zibapi::RelayInfo>(validRelay());
    };
    engine->ScriptMe({zibapi::MeResponse{.DeviceID = "dev-1", .Status = "active"}});
    ChangeWaiter waiter;
    Deps deps = EngineDeps(store, engine, clock);
    if (known) {
      std::lock_guard lock(store->mu);
      store->stored->Relay = validRelay();
    }
    deps.OnChange = waiter.Hook();
    State state(std::move(deps));
    state.Start(base::Background());
    ASSERT_TRUE(waiter.WaitFor(state, [](const Snapshot& s) { return s.RelayKnown; }));
    ASSERT_TRUE(waiter.WaitFor(
        state, [](const Snapshot& s) { return s.Connection == Connection::Online; }));
    engine->WaitMeCalls(1);
    const Snapshot s = state.Snapshot();
    // Learning the details does not switch to the relay; only SetRoute does that.
    EXPECT_FALSE(s.ViaRelay);
    std::lock_guard lock(store->mu);
    ASSERT_TRUE(store->stored->Relay.has_value());
    EXPECT_EQ(store->stored->Relay->Host, validRelay().Host);
    EXPECT_EQ(store->stored->Route, "");
    // With valid details in the store the engine is not asked at all, otherwise exactly once.
    EXPECT_EQ(asked.load(), known ? 0 : 1);
  }
}

// Unpair while the relay learnt is being saved: the save either comes
// before Unpair deletes the credentials or not at all, so the forgotten
// device's key does not come back to the store. (Unpair is given a while to
// run ahead of the save, as it could before the two were ordered; ordered,
// it waits for the save instead.)
TEST(RelayLearning, UnpairWhileTheRelayIsSavedLeavesNoCredentials) {
  base::FakeClock clock;
  auto store = std::make_shared<MemoryStore>();
  auto engine = std::make_shared<ScriptedEngine>(clock);
  engine->RelayRead = [&](const base::Context&) -> base::Result<std::optional<zibapi::RelayInfo>> {
    return std::optional<zibapi::RelayInfo>(validRelay());
  };
  engine->ScriptMe({zibapi::MeResponse{.DeviceID = "dev-1", .Status = "active"}});
  // Filled in once the State exists but before Start, so a save made by the running state finds it
  // set.
  State* state = nullptr;
  UnpairAtSave unpairing(*store, state);
  ChangeWaiter waiter;
  Deps deps = EngineDeps(store, engine, clock);
  deps.OnChange = waiter.Hook();
  State made(std::move(deps));
  state = &made;
  made.Start(base::Background());
  ASSERT_TRUE(waiter.WaitFor(
      made, [&](const Snapshot& s) { return s.Connection == Connection::Unpaired; }));
  unpairing.Join();
  // Lets work still under way end before the store is looked at, so that a late save would be
  // seen.
  StateTestAccess::WaitIdle(made);
  std::lock_guard lock(store->mu);
  EXPECT_FALSE(store->stored.has_value()) << "the relay's save brought the credentials back";
}

}  // namespace
}  // namespace kuvo::appstate
