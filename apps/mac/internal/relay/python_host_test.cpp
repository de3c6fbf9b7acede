// The client against a host half written apart from it, in Python: the
// handshake, the counters and the inner frames have to agree with an
// independent reading of the protocol, not only with the C++ stand-in.

#include <gtest/gtest.h>

#include <future>

#include "apps/mac/internal/relay/handshake.h"
#include "apps/mac/internal/relay/protocol.h"
#include "apps/mac/internal/relay/transport.h"
#include "base/ascii.h"
#include "base/http_body.h"
#include "base/process.h"
#include "base/random.h"
#include "base/testing/source_dir.h"
#include "standin/relay/relay.h"

namespace kuvo::relay {
namespace {

constexpr char kAccount[] = "acct0123456789abcdefgh";
constexpr char kToken[] = "relay-token-0123456789abcdefghijklmnop";

TEST(PythonHost, CompletesTheHandshakeAndExchangesFrames) {
  // The interpreter and its modules load before the host half connects: on a
  // loaded machine, under a sanitizer, that takes far longer than a host
  // already running needs.
  base::Result<std::unique_ptr<standin::relay::Relay>> relay =
      standin::relay::Relay::Start({.hostWait = std::chrono::seconds(90)});
  ASSERT_TRUE(relay);
  (*relay)->AddAccount(kAccount, kToken);
  const std::string staticKey = *base::RandomBytes(32);
  const std::string hostKey = *detail::X25519Public(staticKey);

  base::Command cmd;
  // The system interpreter, which the setup lists give its modules.
  cmd.Path = "/usr/bin/python3";
  cmd.Args = {base::testing::SourcePath("apps/mac/internal/relay/testdata/host_half.py"),
              (*relay)->URL(),
              kAccount,
              kToken,
              base::HexLower(staticKey),
              std::string(kSaltLabel),
              std::string(kKeyLabel),
              std::string(kHostProof)};
  cmd.Stderr = base::Output::Capture();
  auto host = std::async(std::launch::async, [cmd = std::move(cmd)]() mutable {
    return base::Run(base::Background(), std::move(cmd));
  });

  auto transport = std::make_shared<Transport>(Config{.URL = (*relay)->URL(),
                                                      .Account = kAccount,
                                                      .Token = kToken,
                                                      .Host = HostID(hostKey),
                                                      .HostKey = hostKey});
  for (const char* body : {"first", "a second, longer body"}) {
    base::HttpRequest request;
    request.method = "POST";
    request.url = "http://engine.invalid/api/echo?x=1";
    request.body = base::NewBytesBody(body);
    base::Result<base::HttpResponse> reply =
        transport->RoundTrip(base::Background(), std::move(request));
    ASSERT_TRUE(reply) << reply.error().Message();
    EXPECT_EQ(reply->status, 200);
    EXPECT_EQ(*base::ReadAll(*reply->body, 1024),
              "python saw POST /api/echo?x=1 " + std::to_string(std::string_view(body).size()) +
                  " bytes");
  }
  transport.reset();

  base::Result<base::ProcessResult> ran = host.get();
  ASSERT_TRUE(ran) << ran.error().Message();
  EXPECT_TRUE(ran->Status.Success()) << ran->Stderr;
}

}  // namespace
}  // namespace kuvo::relay
