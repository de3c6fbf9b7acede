// The relay route end to end: a running state model moves onto the tunnel and
// back, through the stand-in relay to the stand-in engine's host side.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "apps/mac/internal/appstate/locale_test_support.h"
#include "apps/mac/internal/appstate/state.h"
#include "apps/mac/internal/appstate/state_test_support.h"
#include "apps/mac/internal/relay/protocol.h"
#include "apps/mac/internal/zibapi/client/client.h"
#include "apps/mac/internal/zibapi/identity/pairing.h"
#include "standin/relay/relay.h"
#include "standin/zib/engine.h"
#include "standin/zib/relay_host.h"

namespace kuvo::appstate {
namespace {

constexpr char kAccount[] = "acct0123456789abcdefgh";
constexpr char kToken[] = "relay-token-0123456789abcdefghijklmnop";

class RelayRouteTest : public ::testing::Test {
 protected:
  // The engine comes first because the host takes it by reference, and the relay before the host
  // because the host needs its URL and a known account.
  void SetUp() override {
    // The engine sits behind an access gateway: every request must carry its
    // token, which only an encrypted route may carry to a remote address.
    engine_ = std::move(*standin::zib::Engine::Start(
        {.gateway = standin::zib::GatewayToken{.id = "gate-id", .secret = "gate-secret"}}));
    relay_ = std::move(*standin::relay::Relay::Start({}));
    relay_->AddAccount(kAccount, kToken);
    host_ = std::move(*standin::zib::RelayHost::Start(
        *engine_, {.url = relay_->URL(), .account = kAccount, .token = kToken}));

    base::Result<zibapi::Pairing> pairing =
        zibapi::ParsePairing(*engine_->IssuePairing({}), base::RealClock().Now());
    ASSERT_TRUE(pairing);
    ASSERT_TRUE(pairing->Access);
    zibapi::DeviceKey key = *zibapi::GenerateKey();
    std::shared_ptr<zibapi::Signer> signer = zibapi::NewSigner(key);
    signer->Access = pairing->Access;
    std::unique_ptr<zibapi::Client> client = std::move(*zibapi::NewClient(pairing->Origin, signer));
    base::Result<zibapi::PairResponse> paired =
        client->Pair(base::Background(), pairing->Code, "Test Mac");
    ASSERT_TRUE(paired) << paired.error().Message();
    // The engine hands out the device ID in its pairing answer, so the client can learn it only
    // here, ahead of the Relay call.
    client->SetDeviceID(paired->DeviceID);
    base::Result<std::optional<zibapi::RelayInfo>> relay = client->Relay(base::Background());
    ASSERT_TRUE(relay && relay->has_value());
    // Route stays unset, which makes a State started from these credentials go direct at first.
    credentials_ = zibapi::Credentials{.URL = pairing->Origin,
                                       .DeviceID = paired->DeviceID,
                                       .PrivateKey = *zibapi::MarshalPrivateKey(key),
                                       .Access = pairing->Access,
                                       .Relay = **relay};
  }

  // The state goes first so that it no longer uses the tunnel when the host and then the relay are
  // taken down; the engine, which the host refers to, is left to the member destructors.
  void TearDown() override {
    state_.reset();
    host_.reset();
    relay_.reset();
  }

  // The credentials must be in the store before Start, which is not given them as an argument.
  State& start(zibapi::Credentials credentials) {
    {
      std::lock_guard lock(store_->mu);
      store_->stored = std::move(credentials);
    }
    state_ = std::make_unique<State>(Deps{.Store = store_, .OnChange = waiter_.Hook()});
    state_->Start(base::Background());
    return *state_;
  }

  // All three conditions must hold in one snapshot, so being online over the previous route does
  // not end the wait.
  bool online(bool viaRelay) {
    return waiter_.WaitFor(*state_, [viaRelay](const Snapshot& s) {
      return s.Connection == Connection::Online && s.ViaRelay == viaRelay && s.RelayKnown;
    });
  }

  // Each comparison adds 0 or 1, so frames of other types do not count: one head and three others
  // give 1.
  size_t requestsThroughTheTunnel() const {
    size_t heads = 0;
    for (const auto& frame : host_->Frames()) heads += frame.type == relay::kRequestHead;
    return heads;
  }

  // The tunnel's request count once it has stopped moving: reads the relayed
  // client started before a route change may still finish through it.
  size_t settledRequestsThroughTheTunnel() const {
    // Two equal counts 200 ms apart end the loop, so it takes at least 200 ms and gives up after
    // 50 rounds, about 10 s.
    size_t seen = requestsThroughTheTunnel();
    for (int i = 0; i < 50; i++) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      size_t now = requestsThroughTheTunnel();
      if (now == seen) break;
      seen = now;
    }
    return seen;
  }

  testing::Language en_{"en"};
  std::unique_ptr<standin::zib::Engine> engine_;
  std::unique_ptr<standin::relay::Relay> relay_;
  std::unique_ptr<standin::zib::RelayHost> host_;
  zibapi::Credentials credentials_;
  std::shared_ptr<MemoryStore> store_ = std::make_shared<MemoryStore>();
  ChangeWaiter waiter_;
  std::unique_ptr<State> state_;
};

TEST_F(RelayRouteTest, SetRouteMovesARunningStateOntoTheTunnelAndBack) {
  State& state = start(credentials_);
  ASSERT_TRUE(online(/*viaRelay=*/false));
  EXPECT_EQ(requestsThroughTheTunnel(), 0u);

  ASSERT_TRUE(state.SetRoute("relay"));
  ASSERT_TRUE(online(/*viaRelay=*/true));
  const size_t relayed = requestsThroughTheTunnel();
  EXPECT_GT(relayed, 0u);
  EXPECT_EQ(relay_->Paired(), 1u);

  ASSERT_TRUE(state.SetRoute(""));
  ASSERT_TRUE(online(/*viaRelay=*/false));
  EXPECT_EQ(store_->stored->Route, "");
  // Requests of the direct client no longer reach the tunnel.
  const size_t before = settledRequestsThroughTheTunnel();
  state.RefreshTasks(base::Background());
  EXPECT_EQ(requestsThroughTheTunnel(), before);
}

TEST_F(RelayRouteTest, AnAccessTokenTravelsTheTunnelToARemoteAddress) {
  zibapi::Credentials remote = credentials_;
  // The .invalid domain is reserved and does not resolve, so this state can come online only
  // through the tunnel.
  remote.URL = "http://engine.invalid:7070";
  remote.Route = "relay";
  start(remote);
  ASSERT_TRUE(online(/*viaRelay=*/true));
  EXPECT_GT(requestsThroughTheTunnel(), 0u);
  EXPECT_EQ(engine_->Refusals().count("access-denied"), 0u);
}

}  // namespace
}  // namespace kuvo::appstate
