// One tunnel against a host half played by the test, so that the host can
// send what a broken host would: frames out of order, a reply without a head.

#include "apps/mac/internal/relay/conn.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "apps/mac/internal/relay/body_queue.h"
#include "apps/mac/internal/relay/handshake.h"
#include "apps/mac/internal/relay/protocol.h"
#include "base/context.h"
#include "base/json.h"
#include "base/random.h"

namespace kuvo::relay {
namespace {

using namespace std::chrono_literals;

// A test's own bound on waiting for the tunnel's tasks, in real time.
constexpr auto kHostPatience = 30s;

struct InnerFrame {
  uint8_t type = 0;
  uint32_t stream = 0;
  std::string payload;
};

std::string innerBytes(uint8_t type, uint32_t stream, std::string_view payload) {
  std::string frame(1, static_cast<char>(type));
  for (int shift = 24; shift >= 0; shift -= 8) frame.push_back(static_cast<char>(stream >> shift));
  frame.append(payload);
  return frame;
}

// The far end of the client's WebSocket: the relay answers the hello, the
// host half answers the handshake, and then the test sends sealed frames and
// reads the ones the client sent.
class Far {
 public:
  Far() : priv_(*base::RandomBytes(32)), pub_(*detail::X25519Public(priv_)) {}

  const std::string& HostKey() const { return pub_; }

  // What the relay answers the client's hello with.
  void AnswerHello(std::string answer) {
    std::lock_guard lock(mu_);
    helloAnswer_ = std::move(answer);
  }

  // Seals an inner frame as the host and hands it to the client.
  void Send(uint8_t type, uint32_t stream, std::string_view payload) {
    std::lock_guard lock(mu_);
    std::string frame(1, static_cast<char>(kDataFrame));
    send_->Seal(sendN_++, innerBytes(type, stream, payload), frame);
    toClient_.push_back({.kind = MessageKind::kBinary, .data = std::move(frame)});
    cv_.notify_all();
  }

  // The next frame the client sent of `type` for `stream`, skipping others.
  std::optional<InnerFrame> Await(uint8_t type, uint32_t stream) {
    std::unique_lock lock(mu_);
    const bool seen = cv_.wait_for(lock, kHostPatience, [&] {
      while (!fromClient_.empty()) {
        if (fromClient_.front().type == type && fromClient_.front().stream == stream) return true;
        fromClient_.pop_front();
      }
      return false;
    });
    if (!seen) return std::nullopt;
    InnerFrame frame = std::move(fromClient_.front());
    fromClient_.pop_front();
    return frame;
  }

  // WebSocket's side.
  base::Result<Message> Read() {
    std::unique_lock lock(mu_);
    cv_.wait(lock, [&] { return closed_ || !toClient_.empty(); });
    if (toClient_.empty()) return base::Fail(ErrWebSocketClosed());
    Message message = std::move(toClient_.front());
    toClient_.pop_front();
    cv_.notify_all();
    return message;
  }

  base::Error Write(MessageKind kind, std::string_view data) {
    std::lock_guard lock(mu_);
    if (closed_) return ErrWebSocketClosed();
    if (kind == MessageKind::kText) {
      toClient_.push_back({.kind = MessageKind::kText, .data = helloAnswer_});
    } else if (!send_) {
      handshake(data);
    } else {
      std::string plain;
      if (data.empty() || !recv_->Open(recvN_++, data.substr(1), plain) || plain.size() < 5) {
        ADD_FAILURE() << "the client sent a frame the host cannot open";
        return {};
      }
      const auto byte = [&](size_t i) { return static_cast<uint8_t>(plain[i]); };
      fromClient_.push_back({.type = byte(0),
                             .stream = (uint32_t{byte(1)} << 24) | (uint32_t{byte(2)} << 16) |
                                       (uint32_t{byte(3)} << 8) | uint32_t{byte(4)},
                             .payload = plain.substr(5)});
    }
    cv_.notify_all();
    return {};
  }

  // Waits until the client has read every message handed to it.
  bool AwaitTaken() {
    std::unique_lock lock(mu_);
    return cv_.wait_for(lock, kHostPatience, [&] { return toClient_.empty(); });
  }

  void End() {
    std::lock_guard lock(mu_);
    closed_ = true;
    cv_.notify_all();
  }

 private:
  void handshake(std::string_view hello) {
    const std::string clientEphemeral(hello.substr(1));
    const std::string e = *base::RandomBytes(32);
    const std::string ePub = *detail::X25519Public(e);
    const std::string keys =
        *detail::DeriveKeys(*detail::X25519(priv_, clientEphemeral),
                            *detail::X25519(e, clientEphemeral), pub_, clientEphemeral, ePub);
    recv_.emplace(std::string_view(keys).substr(0, 32));
    send_.emplace(std::string_view(keys).substr(32));
    std::string reply(1, static_cast<char>(kHostReply));
    reply += ePub;
    send_->Seal(0, kHostProof, reply);
    sendN_ = 1;
    toClient_.push_back({.kind = MessageKind::kBinary, .data = std::move(reply)});
  }

  const std::string priv_;
  const std::string pub_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<Message> toClient_;
  std::deque<InnerFrame> fromClient_;
  bool closed_ = false;
  std::string helloAnswer_ = R"({"t":"ready"})";
  std::optional<Aead> send_;
  std::optional<Aead> recv_;
  uint64_t sendN_ = 0;
  uint64_t recvN_ = 0;
};

class FarSocket final : public WebSocket {
 public:
  explicit FarSocket(std::shared_ptr<Far> far) : far_(std::move(far)) {}
  void SetReadLimit(size_t) override {}
  base::Result<Message> Read() override { return far_->Read(); }
  base::Error Write(const base::Context&, MessageKind kind, std::string_view data) override {
    return far_->Write(kind, data);
  }
  base::Error Ping(const base::Context&) override { return {}; }
  void Close(uint16_t, std::string_view) override { far_->End(); }
  void Drop() override { far_->End(); }

 private:
  std::shared_ptr<Far> far_;
};

std::string replyHead(int status) {
  base::Json head = base::Json::object();
  head["status"] = status;
  head["headers"] = base::Json::array();
  return head.dump();
}

base::Result<std::shared_ptr<Conn>> dialFar(const std::shared_ptr<Far>& far) {
  ConnOptions options{.HTTP = [far](const base::Context&, std::string_view) {
    return base::Result<std::unique_ptr<WebSocket>>(std::make_unique<FarSocket>(far));
  }};
  return Dial(base::Background(), {.URL = "ws://relay.test", .HostKey = far->HostKey()}, options);
}

TEST(DialTest, TheRelaysAnswerIsReadWithItsKeysInAnyCase) {
  const struct {
    const char* answer;
    const char* refusal;  // null: the tunnel opens
  } cases[] = {
      {R"({"t":"ready"})", nullptr},
      {R"({"T":"ready"})", nullptr},
      {R"({"t":"refused","code":"host-offline"})", "host-offline"},
      {R"({"T":"refused","Code":"host-offline"})", "host-offline"},
      {R"({"t":"Ready"})", ""},
      {R"(["ready"])", "invalid"},
  };
  for (const auto& c : cases) {
    auto far = std::make_shared<Far>();
    far->AnswerHello(c.answer);
    base::Result<std::shared_ptr<Conn>> conn = dialFar(far);
    if (c.refusal == nullptr) {
      ASSERT_TRUE(conn) << c.answer << ": " << conn.error().Message();
      (*conn)->Close();
      continue;
    }
    ASSERT_FALSE(conn) << c.answer;
    const RelayError* refused = base::As<RelayError>(conn.error());
    ASSERT_NE(refused, nullptr) << c.answer << ": " << conn.error().Message();
    EXPECT_EQ(refused->Code, c.refusal) << c.answer;
  }
}

class ConnTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base::Result<std::shared_ptr<Conn>> conn = dialFar(far_);
    ASSERT_TRUE(conn) << conn.error().Message();
    conn_ = *conn;
  }

  void TearDown() override {
    if (conn_) conn_->Close();
  }

  // A GET of `path` on a thread of its own, until ctx ends.
  std::thread start(const base::Context& ctx,
                    std::optional<base::Result<base::HttpResponse>>& out) {
    return std::thread([this, ctx, &out] {
      base::HttpRequest request;
      request.url = "http://engine.test/api/events";
      out = conn_->RoundTrip(ctx, std::move(request));
    });
  }

  // One more exchange answered in full: once it is over, the tunnel's reader
  // has routed every frame the host sent before it.
  void answeredInFull(uint32_t stream) {
    auto [ctx, cancel] = base::WithTimeout(base::Background(), kHostPatience);
    std::optional<base::Result<base::HttpResponse>> reply;
    std::thread waiting = start(ctx, reply);
    ASSERT_TRUE(far_->Await(kRequestEnd, stream));
    far_->Send(kReplyHead, stream, replyHead(200));
    far_->Send(kReplyEnd, stream, {});
    waiting.join();
    ASSERT_TRUE(reply && *reply) << (reply ? reply->error().Message() : "no reply");
    EXPECT_EQ((*reply)->status, 200);
  }

  std::shared_ptr<Far> far_ = std::make_shared<Far>();
  std::shared_ptr<Conn> conn_;
};

TEST_F(ConnTest, AReplyThatEndsBeforeItsHeadFailsTheRequest) {
  auto [ctx, cancel] = base::WithCancel(base::Background());
  std::optional<base::Result<base::HttpResponse>> reply;
  std::thread waiting = start(ctx, reply);
  ASSERT_TRUE(far_->Await(kRequestEnd, 1));
  far_->Send(kReplyEnd, 1, {});
  answeredInFull(2);
  // The first request was over with the end frame; the cancel only frees a
  // request that would still wait for a head no frame can bring.
  cancel();
  waiting.join();
  ASSERT_TRUE(reply && !*reply);
  EXPECT_EQ(reply->error().Message(), "relay: bad response head");
}

TEST_F(ConnTest, ARequestThatStopsWaitingForItsHeadLetsGoOfTheBodySentBeforeIt) {
  auto [ctx, cancel] = base::WithCancel(base::Background());
  std::optional<base::Result<base::HttpResponse>> reply;
  std::thread waiting = start(ctx, reply);
  ASSERT_TRUE(far_->Await(kRequestEnd, 1));
  // A body ahead of its head fills the reply's queue; the next piece holds
  // the tunnel's reader until the request's reader makes room.
  far_->Send(kReplyBody, 1, std::string(kReplyBuffer, 'a'));
  far_->Send(kReplyBody, 1, "b");
  ASSERT_TRUE(far_->AwaitTaken());
  cancel();
  waiting.join();
  ASSERT_TRUE(reply && !*reply);
  EXPECT_TRUE(base::Is(reply->error(), base::ErrCanceled()));
  EXPECT_TRUE(far_->Await(kCancel, 1));
  answeredInFull(2);
}

}  // namespace
}  // namespace kuvo::relay
