// The client against the stand-in engine, which checks signatures its own
// way: pairing from an issued string, the device check, and refusals of
// tampered, replayed and stale requests.

#include <gtest/gtest.h>

#include "apps/mac/internal/zibapi/client/client.h"
#include "apps/mac/internal/zibapi/errors.h"
#include "apps/mac/internal/zibapi/identity/pairing.h"
#include "base/base64.h"
#include "base/http_curl.h"
#include "base/json.h"
#include "standin/zib/engine.h"

namespace kuvo::zibapi {
namespace {

using namespace std::chrono_literals;

// A test calls start() before anything else, because the other helpers dereference engine_. Each
// test has an engine of its own, so the refusal counts begin at nothing.
class StandinEngineTest : public ::testing::Test {
 protected:
  void start(standin::zib::EngineOptions options = {}) {
    engine_ = std::move(*standin::zib::Engine::Start(std::move(options)));
  }

  // Pairs a new device from a string the engine issued; the client keeps the
  // device id afterwards.
  std::unique_ptr<Client> pairNewDevice() {
    base::Result<std::string> line = engine_->IssuePairing({});
    EXPECT_TRUE(line);
    base::Result<Pairing> pairing = ParsePairing(*line, base::RealClock().Now());
    EXPECT_TRUE(pairing) << pairing.error().Message();
    std::shared_ptr<Signer> signer = NewSigner(*GenerateKey());
    // The gateway token comes from the pairing string and has to be on the signer before Pair, the
    // first request to go out.
    signer->Access = pairing->Access;
    std::unique_ptr<Client> client = std::move(*NewClient(pairing->Origin, signer));
    base::Result<PairResponse> paired = client->Pair(base::Background(), pairing->Code, "Test Mac");
    EXPECT_TRUE(paired) << paired.error().Message();
    // EXPECT_TRUE does not stop the function, so a failed pairing returns here, before its missing
    // reply is read.
    if (!paired) return client;
    // The engine's fingerprint of the key it received must equal the one computed locally from the
    // key that was sent.
    EXPECT_EQ(paired->Fingerprint, *Fingerprint(signer->Key));
    client->SetDeviceID(paired->DeviceID);
    return client;
  }

  // Sends a GET of /api/me with the given headers, straight through HTTP.
  int rawStatus(const base::HttpHeaders& headers) {
    // Going round the client sends the headers exactly as given, which lets a test alter a
    // signature or send the same one twice.
    base::HttpClient http(base::NewCurlTransport());
    base::HttpRequest request;
    request.url = engine_->Origin() + "/api/me";
    request.headers = headers;
    base::Result<base::HttpResponse> reply = http.Do(base::Background(), std::move(request));
    EXPECT_TRUE(reply);
    // A request that got no reply gives 0, which matches none of the statuses the tests expect.
    return reply ? reply->status : 0;
  }

  std::unique_ptr<standin::zib::Engine> engine_;
};

TEST_F(StandinEngineTest, PairsAndAnswersWhoTheDeviceIs) {
  start();
  std::unique_ptr<Client> client = pairNewDevice();
  base::Result<MeResponse> me = client->Me(base::Background());
  ASSERT_TRUE(me) << me.error().Message();
  EXPECT_EQ(me->DeviceID, client->Signer->DeviceID);
  EXPECT_EQ(me->Name, "Test Mac");
  EXPECT_EQ(me->Fingerprint, *Fingerprint(client->Signer->Key));
  EXPECT_EQ(me->Status, "active");
  ASSERT_EQ(engine_->Devices().size(), 1u);

  // A lock is reported inside a successful answer, whereas removing the device makes the same call
  // fail with an engine error.
  engine_->SetDeviceLocked(me->DeviceID, "billing");
  EXPECT_EQ(client->Me(base::Background())->Locked, "billing");
  engine_->RemoveDevice(me->DeviceID);
  base::Result<MeResponse> removed = client->Me(base::Background());
  ASSERT_FALSE(removed);
  EXPECT_EQ(base::As<Error>(removed.error())->Code, "revoked");
}

TEST_F(StandinEngineTest, CodeIsClaimedOnce) {
  start();
  base::Result<Pairing> pairing = ParsePairing(*engine_->IssuePairing({}), base::RealClock().Now());
  ASSERT_TRUE(pairing);
  std::unique_ptr<Client> first = std::move(*NewClient(pairing->Origin, NewSigner(*GenerateKey())));
  ASSERT_TRUE(first->Pair(base::Background(), pairing->Code, "A"));
  std::unique_ptr<Client> second =
      std::move(*NewClient(pairing->Origin, NewSigner(*GenerateKey())));
  // The second client has its own key and differs from the first only in coming later, so the 400
  // is down to the code having been used.
  base::Result<PairResponse> again = second->Pair(base::Background(), pairing->Code, "B");
  ASSERT_FALSE(again);
  EXPECT_EQ(base::As<Error>(again.error())->Status, 400);
}

TEST_F(StandinEngineTest, TamperedOrReplayedSignatureIsRefused) {
  start();
  std::unique_ptr<Client> client = pairNewDevice();
  base::HttpHeaders headers = *client->Signer->Headers("GET", "/api/me", "");
  base::HttpHeaders tampered = headers;
  std::string der = *base::base64::Decode(headers.Get("X-Zib-Signature"), base::base64::kStd);
  // One bit near the end is flipped, away from the leading DER tag and length, so the signature
  // keeps its size and differs only in value.
  der[der.size() - 3] ^= 0x01;
  tampered.Set("X-Zib-Signature", base::base64::Encode(der, base::base64::kStd));
  // The order matters. The tampered copy shares its nonce with the good headers, so the 200 that
  // follows shows that a refused signature does not use the nonce up. Sending the good headers a
  // second time is then the replay, which leaves one refusal of each kind.
  EXPECT_EQ(rawStatus(tampered), 401);
  EXPECT_EQ(rawStatus(headers), 200);
  EXPECT_EQ(rawStatus(headers), 401);
  EXPECT_EQ(engine_->Refusals(),
            (std::map<std::string, int>{{"bad-signature", 1}, {"replayed-nonce", 1}}));
}

TEST_F(StandinEngineTest, StaleTimestampIsRefused) {
  start();
  std::unique_ptr<Client> client = pairNewDevice();
  // Only the signer's clock moves back ten minutes. The request is still signed over the time it
  // states, so the engine counts it as stale and not as a bad signature.
  client->Signer->Now = [] { return base::RealClock().Now() - 10min; };
  base::Result<MeResponse> me = client->Me(base::Background());
  ASSERT_FALSE(me);
  EXPECT_EQ(base::As<Error>(me.error())->Status, 401);
  EXPECT_EQ(engine_->Refusals().at("stale-request"), 1);
}

// The engine checks the signature against the target it received; a path
// the transport would send otherwise is signed as it is sent, or refused
// before anything goes out.
TEST_F(StandinEngineTest, TheSignatureCoversTheTargetAsSent) {
  start();
  std::unique_ptr<Client> client = pairNewDevice();
  struct Case {
    std::string_view path;
    // The path and query the engine saw, which its echo names; none: refused
    // before sending.
    std::optional<std::pair<std::string_view, std::string_view>> seen;
  } cases[] = {
      {"/notes/caf\xc3\xa9", {{"demo/notes/caf%C3%A9", ""}}},
      {"/notes?q=caf\xc3\xa9", {{"demo/notes", "q=caf\xc3\xa9"}}},
      {"/notes?q=/../me", {{"demo/notes", "q=/../me"}}},
      {"/notes/./list", std::nullopt},
      {"/notes/.", std::nullopt},
      {"/notes?q=x#y", std::nullopt},
  };
  // In the path, the two bytes C3 A9 go out as %C3%A9, while in the query they stay as they are.
  // Dot segments are refused only in the path: "/../" after the question mark is plain query text
  // and passes. A "#" is refused as well.
  for (const Case& c : cases) {
    int attempts = 0;
    // The hook counts attempts, and a count of zero proves that a refused path never went out. It
    // refers to this pass's counter, so each pass must install its own before calling Plugin.
    client->Log = [&](std::string_view, std::string_view, int, base::Duration, const base::Error&) {
      ++attempts;
    };
    base::Result<std::string> reply = client->Plugin(base::Background(), "GET", "demo", c.path, "");
    if (!c.seen) {
      ASSERT_FALSE(reply) << c.path;
      EXPECT_TRUE(base::Is(reply.error(), ErrInvalidRequest())) << reply.error().Message();
      EXPECT_EQ(attempts, 0) << c.path;
      continue;
    }
    if (!reply) {
      // An unexpected refusal is recorded without ending the test, so the remaining paths are
      // still tried.
      ADD_FAILURE() << c.path << ": " << reply.error().Message();
      continue;
    }
    base::Json echo = *base::ParseJSON(*reply);
    // The echoed path begins with the plugin's name, so "/notes" called on "demo" comes back as
    // "demo/notes".
    EXPECT_EQ(echo.value("path", ""), c.seen->first) << c.path;
    EXPECT_EQ(echo.value("query", ""), c.seen->second) << c.path;
  }
  // No refusals at all means that each request that arrived carried a signature matching the
  // target the engine saw.
  EXPECT_EQ(engine_->Refusals(), (std::map<std::string, int>{}));
}

TEST_F(StandinEngineTest, GatewayTokenTravelsWithThePairingString) {
  start({.gateway = standin::zib::GatewayToken{"gate-id", "gate-secret"}});
  std::unique_ptr<Client> client = pairNewDevice();
  ASSERT_NE(client->Signer->Access, nullptr);
  EXPECT_TRUE(client->Me(base::Background()));
  // Dropping the token leaves the key and the device id untouched. As the same call has just
  // succeeded with it, the denial can only come from its absence.
  client->Signer->Access = nullptr;
  base::Result<MeResponse> without = client->Me(base::Background());
  ASSERT_FALSE(without);
  EXPECT_EQ(base::As<Error>(without.error())->Code, "access-denied");
}

}  // namespace
}  // namespace kuvo::zibapi
