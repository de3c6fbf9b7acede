// The engine client over the relay route, end to end: the stand-in relay in
// the middle and the stand-in engine's host side at the far end, which serves
// every stream through the engine's own handler (signatures checked).

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <thread>

#include "apps/mac/internal/relay/conn.h"
#include "apps/mac/internal/relay/protocol.h"
#include "apps/mac/internal/relay/transport.h"
#include "apps/mac/internal/zibapi/client/client.h"
#include "apps/mac/internal/zibapi/client/paired_engine_test_support.h"
#include "apps/mac/internal/zibapi/errors.h"
#include "apps/mac/internal/zibapi/records/records_chat.h"
#include "apps/mac/internal/zibapi/records/records_tasks.h"
#include "base/base64.h"
#include "base/clock.h"
#include "base/error.h"
#include "base/http_body.h"
#include "base/quote.h"
#include "standin/relay/relay.h"
#include "standin/tls/authority.h"
#include "standin/zib/call_gate.h"
#include "standin/zib/relay_host.h"

namespace kuvo::zibapi {
namespace {

using namespace std::chrono_literals;

constexpr char kAccount[] = "acct0123456789abcdefgh";
constexpr char kToken[] = "relay-token-0123456789abcdefghijklmnop";
// A test's own bound on waiting for the far side, in real time.
constexpr auto kTunnelPatience = 20s;

class RelayTunnelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    paired_ = testing::StartPairedEngine();
    relay_ = std::move(*standin::relay::Relay::Start(
        {.tlsCertFile = ca_.certFile(), .tlsKeyFile = ca_.keyFile()}));
    relay_->AddAccount(kAccount, kToken);
    host_ = std::move(*standin::zib::RelayHost::Start(
        *paired_.engine, {.url = relay_->URL(), .account = kAccount, .token = kToken}));
    base::Result<std::optional<RelayInfo>> info = paired_.client->Relay(base::Background());
    ASSERT_TRUE(info) << info.error().Message();
    ASSERT_TRUE(info->has_value());
    info_ = **info;
  }

  void TearDown() override {
    transport_.reset();
    host_.reset();
    relay_.reset();
  }

  relay::Config config() const {
    return relay::Config{.URL = info_.URL,
                         .Account = info_.Account,
                         .Token = info_.Token,
                         .Host = info_.Host,
                         .HostKey = *base::base64::Decode(info_.Key, base::base64::kStd)};
  }

  std::shared_ptr<relay::Transport> useTransport(relay::ConnOptions options = {},
                                                 relay::Config cfg = {}) {
    transport_ = std::make_shared<relay::Transport>(cfg.URL.empty() ? config() : cfg, options);
    return transport_;
  }

  // Sends a signed request through the transport and reads the whole reply.
  base::Result<std::string> fetch(std::string method, std::string path,
                                  const base::Context& ctx = base::Background()) {
    base::Result<base::HttpResponse> reply =
        transport_->RoundTrip(ctx, signedRequest(std::move(method), std::move(path)));
    if (!reply) return base::Fail(reply.error());
    return base::ReadAll(*reply->body, 1 << 20);
  }

  // A request signed as the paired device, for the engine at the far end.
  base::HttpRequest signedRequest(std::string method, std::string path,
                                  std::string_view body = {}) {
    base::HttpRequest request;
    request.method = std::move(method);
    request.url = paired_.client->BaseURL + path;
    base::Result<base::HttpHeaders> headers =
        paired_.client->Signer->Headers(request.method, path, body);
    EXPECT_TRUE(headers);
    request.headers = *headers;
    return request;
  }

  // Reads an event stream up to the end of its first event.
  static base::Result<std::string> firstEvent(base::HttpBody& body) {
    std::string first;
    while (first.find("\n\n") == std::string::npos) {
      char buffer[256];
      base::Result<size_t> n = body.Read(buffer);
      if (!n) return base::Fail(n.error());
      if (*n == 0)
        return base::Fail(base::Errorf("the event stream ended after {}", base::Quote(first)));
      first.append(buffer, *n);
    }
    return first;
  }

  std::vector<standin::zib::RelayFrame> framesOf(uint8_t type) const {
    std::vector<standin::zib::RelayFrame> found;
    for (const auto& frame : host_->Frames()) {
      if (frame.type == type) found.push_back(frame);
    }
    return found;
  }

  testing::PairedEngine paired_;
  standin::tls::Authority ca_;  // the relay's certificate for its wss:// side
  std::unique_ptr<standin::relay::Relay> relay_;
  std::unique_ptr<standin::zib::RelayHost> host_;
  RelayInfo info_;
  // The clock of a test that drives time: the transport's pinger waits on it
  // until TearDown drops the transport, so it must outlive the test's body.
  base::FakeClock clock_;
  std::shared_ptr<relay::Transport> transport_;
};

TEST_F(RelayTunnelTest, CarriesCallsUploadsAndTheEventStreamAsCiphertext) {
  std::string upload(150000, '\0');
  for (size_t i = 0; i < upload.size(); ++i) upload[i] = "PLAINTEXT-UPLOAD "[i % 17];
  relay_->Watch("PLAINTEXT-UPLOAD");
  paired_.client->UseTransport(useTransport());

  base::Result<MeResponse> me = paired_.client->Me(base::Background());
  ASSERT_TRUE(me) << me.error().Message();
  EXPECT_EQ(me->Status, "active");
  ASSERT_TRUE(paired_.client->Tasks(base::Background()));
  base::Result<Attachment> sent =
      paired_.client->UploadBytes(base::Background(), "notes.txt", upload);
  ASSERT_TRUE(sent) << sent.error().Message();
  EXPECT_EQ(sent->Size, static_cast<int64_t>(upload.size()));

  const auto heads = framesOf(relay::kRequestHead);
  ASSERT_GE(heads.size(), 3u);
  EXPECT_EQ(heads[0].stream, 1u);
  EXPECT_EQ(heads[1].stream, 2u);
  std::vector<size_t> pieces;
  for (const auto& frame : host_->Frames()) {
    if (frame.stream == heads[2].stream && frame.type != relay::kRequestHead) {
      pieces.push_back(frame.type == relay::kRequestEnd ? 0 : frame.size);
    }
  }
  EXPECT_EQ(pieces, (std::vector<size_t>{65536, 65536, 18928, 0}));

  // The event stream streams through the tunnel, its length unknown.
  base::HttpRequest events = signedRequest("GET", "/api/events");
  events.headers.Set("Accept", "text/event-stream");
  base::Result<base::HttpResponse> stream =
      transport_->RoundTrip(base::Background(), std::move(events));
  ASSERT_TRUE(stream) << stream.error().Message();
  EXPECT_EQ(stream->status, 200);
  EXPECT_EQ(stream->contentLength, -1);
  base::Result<std::string> first = firstEvent(*stream->body);
  ASSERT_TRUE(first) << first.error().Message();
  EXPECT_NE(first->find("hello"), std::string::npos) << *first;
  stream->body->Close();

  EXPECT_GT(relay_->Forwarded(), 0u);
  EXPECT_FALSE(relay_->SawWatched());
}

// The tunnel through the relay's wss:// address, its certificate trusted
// through OpenSSL's SSL_CERT_FILE, which the client's default roots read (set
// before the first TLS dial of the process: CTest runs each test alone). The
// download is larger than the reply buffer and read a little at a time, so
// the tunnel's reader waits for room, with TLS records under it.
TEST_F(RelayTunnelTest, CarriesADownloadLargerThanTheReplyBufferOverTLS) {
  ASSERT_FALSE(relay_->TlsURL().empty());
  setenv("SSL_CERT_FILE", ca_.caFile().c_str(), 1);
  relay::Config cfg = config();
  cfg.URL = relay_->TlsURL();
  paired_.client->UseTransport(useTransport({}, cfg));
  std::string file(3 << 20, '\0');
  for (size_t i = 0; i < file.size(); ++i) file[i] = static_cast<char>((i * 131 + i / 977) & 0xFF);
  relay_->Watch(file.substr(1 << 20, 64));
  base::Result<Attachment> sent = paired_.client->UploadBytes(base::Background(), "big.bin", file);
  ASSERT_TRUE(sent) << sent.error().Message();

  base::Result<base::HttpResponse> reply = transport_->RoundTrip(
      base::Background(), signedRequest("GET", "/api/attachments/" + sent->ID));
  ASSERT_TRUE(reply) << reply.error().Message();
  ASSERT_EQ(reply->status, 200);
  std::string got;
  char buffer[1000];
  for (;;) {
    base::Result<size_t> n = reply->body->Read(buffer);
    ASSERT_TRUE(n) << n.error().Message();
    if (*n == 0) break;
    got.append(buffer, *n);
  }
  EXPECT_TRUE(got == file) << got.size() << " bytes";
  EXPECT_EQ(relay_->ClientPaths(), std::vector<std::string>{"/v1/client"});
  EXPECT_FALSE(relay_->SawWatched());
  EXPECT_FALSE(transport_->Current()->Failure());
}

TEST_F(RelayTunnelTest, TrailingSlashDialsTheSameEndpoint) {
  relay::Config slashed = config();
  slashed.URL += "/";
  useTransport({}, slashed);
  ASSERT_TRUE(fetch("GET", "/api/me"));
  useTransport();
  ASSERT_TRUE(fetch("GET", "/api/me"));
  EXPECT_EQ(relay_->ClientPaths(), (std::vector<std::string>{"/v1/client", "/v1/client"}));
}

TEST_F(RelayTunnelTest, CancelWhileWaitingForTheHeadSendsCancelAndDropsLateFrames) {
  standin::zib::CallGate gate;
  paired_.engine->Script({.path = "/api/tasks", .hold = gate.Hold()});
  useTransport();
  auto [ctx, cancel] = base::WithCancel(base::Background());
  auto waiting =
      std::async(std::launch::async, [&, ctx = ctx] { return fetch("GET", "/api/tasks", ctx); });
  gate.WaitArrived(1);
  cancel();
  base::Result<std::string> cancelled = waiting.get();
  ASSERT_FALSE(cancelled);
  EXPECT_TRUE(base::Is(cancelled.error(), base::ErrCanceled()));
  EXPECT_TRUE(host_->AwaitFrame(relay::kCancel, 1, kTunnelPatience));

  // The host answers the cancelled stream after all; the client drops that
  // answer and the tunnel serves the next stream.
  gate.Open();
  base::Result<std::string> next = fetch("GET", "/api/me");
  ASSERT_TRUE(next) << next.error().Message();
  EXPECT_NE(next->find("active"), std::string::npos);
}

TEST_F(RelayTunnelTest, ClosingABodyEarlyCancelsAndAfterTheEndSendsNothing) {
  useTransport();
  base::HttpRequest events = signedRequest("GET", "/api/events");
  base::Result<base::HttpResponse> stream =
      transport_->RoundTrip(base::Background(), std::move(events));
  ASSERT_TRUE(stream);
  char buffer[64];
  ASSERT_TRUE(stream->body->Read(buffer));
  stream->body->Close();
  EXPECT_TRUE(host_->AwaitFrame(relay::kCancel, 1, kTunnelPatience));

  base::Result<base::HttpResponse> me =
      transport_->RoundTrip(base::Background(), signedRequest("GET", "/api/me"));
  ASSERT_TRUE(me);
  EXPECT_GT(me->contentLength, 0);
  ASSERT_TRUE(base::ReadAll(*me->body, 1 << 20));
  me->body->Close();
  ASSERT_TRUE(fetch("GET", "/api/me"));
  ASSERT_TRUE(host_->AwaitFrame(relay::kRequestEnd, 3, kTunnelPatience));
  for (const auto& frame : framesOf(relay::kCancel)) EXPECT_NE(frame.stream, 2u);
}

TEST_F(RelayTunnelTest, ARequestAfterCloseDialsANewTunnel) {
  useTransport();
  ASSERT_TRUE(fetch("GET", "/api/me"));
  std::shared_ptr<relay::Conn> first = transport_->Current();
  first->Close();
  EXPECT_TRUE(base::Is(first->Failure(), relay::ErrRelayClosed()));
  base::Result<std::string> again = fetch("GET", "/api/me");
  ASSERT_TRUE(again) << again.error().Message();
  EXPECT_NE(transport_->Current(), first);
  EXPECT_EQ(relay_->Paired(), 2u);
}

TEST_F(RelayTunnelTest, AnUnansweredPingFailsOpenStreamsAndTheNextRequestRedials) {
  useTransport({.Clock = &clock_});
  base::Result<base::HttpResponse> stream =
      transport_->RoundTrip(base::Background(), signedRequest("GET", "/api/events"));
  ASSERT_TRUE(stream);
  // The stream's hello must be in before the stall: arriving after the ping
  // went out, it would tell the pinger that the tunnel still speaks, and a
  // busy machine lets it arrive that late.
  ASSERT_TRUE(firstEvent(*stream->body));
  relay_->StallClients();
  clock_.BlockUntilPending(1);  // the pinger's wait
  clock_.Advance(25s);
  clock_.BlockUntilPending(1);  // the wait for the pong
  clock_.Advance(20s);
  base::Result<std::string> rest = base::ReadAll(*stream->body, 1 << 20);
  ASSERT_FALSE(rest);
  EXPECT_TRUE(base::Is(rest.error(), base::ErrDeadlineExceeded())) << rest.error().Message();

  base::Result<std::string> again = fetch("GET", "/api/me");
  ASSERT_TRUE(again) << again.error().Message();
  EXPECT_EQ(relay_->Paired(), 2u);
}

TEST_F(RelayTunnelTest, ARefusedHelloGivesTheRelaysCode) {
  relay_->RefuseNext("over-quota");
  useTransport();
  base::Result<std::string> refused = fetch("GET", "/api/me");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().Message(), "relay: relay refused: over-quota");
  const relay::RelayError* error = base::As<relay::RelayError>(refused.error());
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->Code, "over-quota");
}

TEST_F(RelayTunnelTest, RelayDetailsOfTheEngine) {
  EXPECT_TRUE(info_.Valid());
  EXPECT_EQ(info_.Host, host_->HostID());

  paired_.engine->Route("GET", "/api/relay", [](const standin::zib::Call&) {
    return standin::zib::Refusal(404, "not-found");
  });
  base::Result<std::optional<RelayInfo>> none = paired_.client->Relay(base::Background());
  ASSERT_TRUE(none) << none.error().Message();
  EXPECT_FALSE(none->has_value());

  std::string wrongHost = host_->Details();
  wrongHost.replace(wrongHost.find(info_.Host), info_.Host.size(), std::string(22, 'A'));
  paired_.engine->Route("GET", "/api/relay", [wrongHost](const standin::zib::Call&) {
    return standin::zib::Answer{.body = wrongHost};
  });
  base::Result<std::optional<RelayInfo>> wrong = paired_.client->Relay(base::Background());
  ASSERT_FALSE(wrong);
  EXPECT_TRUE(base::Is(wrong.error(), ErrMalformedPairing()));
  EXPECT_EQ(wrong.error().Message(),
            "zibapi: malformed pairing string: relay details are not in shape");
}

// What a counting body saw, kept by the test (the transport owns the body).
struct UploadStats {
  int64_t maxAhead = 0;  // most bytes read beyond what the host had received
  int rewinds = 0;
  std::function<void(int64_t offset)> onRead;
};

// A body that makes its bytes as it is read, keeping count of how far it has
// run ahead of what the host has received.
class CountingSource final : public base::HttpBodySource {
 public:
  CountingSource(int64_t length, const standin::zib::RelayHost& host, UploadStats& stats)
      : length_(length), host_(host), stats_(stats) {}

  base::Result<size_t> Read(std::span<char> buffer) override {
    const int64_t ahead = offset_ - (host_.BodyBytes() - counted_);
    stats_.maxAhead = std::max(stats_.maxAhead, ahead);
    const size_t n = static_cast<size_t>(std::min<int64_t>(buffer.size(), length_ - offset_));
    for (size_t i = 0; i < n; ++i) buffer[i] = static_cast<char>((offset_ + i) % 251);
    offset_ += static_cast<int64_t>(n);
    if (stats_.onRead) stats_.onRead(offset_);
    return n;
  }
  std::optional<int64_t> Length() const override { return length_; }
  bool Rewind() override {
    ++stats_.rewinds;
    counted_ = host_.BodyBytes();
    offset_ = 0;
    return true;
  }

 private:
  const int64_t length_;
  const standin::zib::RelayHost& host_;
  UploadStats& stats_;
  int64_t offset_ = 0;
  int64_t counted_ = 0;  // host bytes of earlier attempts
};

TEST_F(RelayTunnelTest, AStreamedUploadIsNeverReadFarAheadOfTheHost) {
  constexpr int64_t kLength = int64_t{256} << 20;
  host_->Drain("/drain");
  useTransport();
  base::HttpRequest request = signedRequest("POST", "/drain");
  UploadStats stats;
  request.body = std::make_unique<CountingSource>(kLength, *host_, stats);
  base::Result<base::HttpResponse> reply =
      transport_->RoundTrip(base::Background(), std::move(request));
  ASSERT_TRUE(reply) << reply.error().Message();
  EXPECT_EQ(*base::ReadAll(*reply->body, 1024), "{\"bytes\":268435456}");
  // The tunnel's own share is its kernel send buffer, 2 MiB once Linux
  // doubles the 1 MiB asked for; the rest sits in the relay and in the host's
  // receive buffer, which loopback autotuning grows under load (4.4 MB seen
  // on a busy machine). A source read wholesale would be 256 MiB ahead.
  EXPECT_LE(stats.maxAhead, int64_t{8} << 20);
  RecordProperty("most_bytes_read_ahead_of_the_host", std::to_string(stats.maxAhead));
  EXPECT_EQ(host_->BodyBytes(), kLength);
}

TEST_F(RelayTunnelTest, AnUploadCutByCloseIsSentAgainFromItsFirstByte) {
  constexpr int64_t kLength = int64_t{8} << 20;
  host_->Drain("/drain");
  useTransport();
  ASSERT_TRUE(fetch("GET", "/api/me"));
  base::HttpRequest request = signedRequest("POST", "/drain");
  UploadStats stats;
  bool closed = false;
  stats.onRead = [&](int64_t offset) {
    if (closed || offset < (int64_t{2} << 20)) return;
    closed = true;
    transport_->Current()->Close();
  };
  request.body = std::make_unique<CountingSource>(kLength, *host_, stats);
  base::Result<base::HttpResponse> reply =
      transport_->RoundTrip(base::Background(), std::move(request));
  ASSERT_TRUE(reply) << reply.error().Message();
  EXPECT_EQ(*base::ReadAll(*reply->body, 1024), "{\"bytes\":8388608}");
  EXPECT_EQ(stats.rewinds, 2);  // asked once whether it can, then for the retry
  EXPECT_EQ(relay_->Paired(), 2u);
}

}  // namespace
}  // namespace kuvo::zibapi
