/*
 * Runs the host end of an encrypted relay connection and answers the requests that arrive over it
 * from an Engine. A thread dials the relay and waits; once a client is paired, it has the next
 * waiting connection dialed and serves its own through a Link. The Link does the key handshake,
 * then sorts incoming frames into streams by id, and a request that has ended is answered in a
 * task of its own. These threads and tasks share State, and the destructor waits for them, so the
 * engine must outlive the host.
 */
#include "standin/zib/relay_host.h"

#include <openssl/sha.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "apps/mac/internal/relay/handshake.h"
#include "apps/mac/internal/relay/head.h"
#include "apps/mac/internal/relay/protocol.h"
#include "apps/mac/internal/relay/websocket.h"
#include "base/base64.h"
#include "base/go.h"
#include "base/json.h"
#include "base/random.h"
#include "standin/zib/engine.h"

namespace standin::zib {

namespace {

namespace relay = kuvo::relay;
using namespace std::chrono_literals;

// The length of an X25519 key, and of each half of the derived keys that Handshake splits.
constexpr size_t kKeyBytes = 32;
// A body of 600 KiB goes out as pieces of 256, 256 and 88 KiB, with a look at the cancel flag
// before each.
constexpr size_t kReplyPiece = 256 << 10;
constexpr auto kDialLimit = 10s;
constexpr auto kWriteLimit = 30s;

std::string hostIDOf(std::string_view key) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(key.data()), key.size(), digest);
  // The first 16 of the digest's 32 bytes make the id, so it follows from the public key alone.
  return base::base64::Encode(std::string_view(reinterpret_cast<char*>(digest), 16),
                              base::base64::kRawURL);
}

std::string relayPathOf(std::string_view target) {
  // "/up?x=1" gives "/up"; without a '?' find returns npos and substr keeps the whole target.
  return std::string(target.substr(0, target.find('?')));
}

// One stream as the host sees it.
struct HostStream {
  relay::Head head;
  std::string body;
  bool drained = false;
  int64_t drainedBytes = 0;
  // Atomic because the reader thread sets it while an answer task may be reading it.
  std::atomic<bool> cancelled{false};
};

}  // namespace

// Held by shared_ptr, so that a dialing thread can keep the state alive through its own copy.
struct RelayHost::State : std::enable_shared_from_this<RelayHost::State> {
  State(Engine& engine, RelayHostOptions options) : engine(engine), options(std::move(options)) {}

  void dialWaiting();
  void waitForClient(std::shared_ptr<relay::WebSocket> ws);
  void serve(const std::shared_ptr<relay::WebSocket>& ws);
  void spawn(std::function<void()> fn);

  Engine& engine;
  const RelayHostOptions options;
  std::string privateKey;
  std::string publicKey;
  std::string hostID;
  std::atomic<int64_t> bodyBytes{0};

  mutable std::mutex mu;                 // guards the fields below
  mutable std::condition_variable idle;  // answering went down or a frame arrived
  std::vector<RelayFrame> frames;
  std::set<std::string> drained;
  bool stopping = false;
  std::vector<std::thread> threads;
  // Weak, so the list does not keep a finished connection alive; the destructor drops those still
  // in use.
  std::vector<std::weak_ptr<relay::WebSocket>> sockets;
  int answering = 0;  // answer tasks running
};

namespace {

// One client paired with the host: the keyed session and its streams.
class Link : public std::enable_shared_from_this<Link> {
 public:
  Link(RelayHost::State& host, std::shared_ptr<relay::WebSocket> ws)
      : host_(host), ws_(std::move(ws)) {}

  // The host half of the handshake; false when the hello is not one.
  bool Handshake(std::string_view hello) {
    if (hello.size() != 1 + kKeyBytes || static_cast<uint8_t>(hello[0]) != relay::kClientHello) {
      return false;
    }
    const std::string_view clientEphemeral = hello.substr(1);
    base::Result<std::string> ephemeral = base::RandomBytes(kKeyBytes);
    if (!ephemeral) return false;
    base::Result<std::string> ephemeralPub = relay::detail::X25519Public(*ephemeral);
    // dh1 mixes in the host's own key, so that only the holder of the private key gets the same
    // result; dh2 uses a key made for this connection, so that two connections do not share their
    // keys.
    base::Result<std::string> dh1 = relay::detail::X25519(host_.privateKey, clientEphemeral);
    base::Result<std::string> dh2 = relay::detail::X25519(*ephemeral, clientEphemeral);
    if (!ephemeralPub || !dh1 || !dh2) return false;
    base::Result<std::string> keys =
        relay::detail::DeriveKeys(*dh1, *dh2, host_.publicKey, clientEphemeral, *ephemeralPub);
    if (!keys) return false;
    // The client sends with the first key and receives with the second.
    recv_ = std::make_unique<relay::Aead>(std::string_view(*keys).substr(0, kKeyBytes));
    send_ = std::make_unique<relay::Aead>(std::string_view(*keys).substr(kKeyBytes));
    std::string reply(1, static_cast<char>(relay::kHostReply));
    reply += *ephemeralPub;
    // The proof takes counter 0 and data frames go on from 1, since a counter must not be used
    // twice with one key. sendMu_ is not needed yet: answer tasks start from Run, which comes
    // after the handshake.
    send_->Seal(0, relay::kHostProof, reply);
    sendN_ = 1;
    return write(reply);
  }

  // Reads and routes frames until the connection ends.
  void Run() {
    for (;;) {
      base::Result<relay::Message> message = ws_->Read();
      if (!message) break;
      if (message->kind != relay::MessageKind::kBinary) continue;
      const std::string& frame = message->data;
      std::string inner;
      // The inner frame needs at least 5 bytes, one of type and four of stream id; the payload may
      // be empty.
      if (frame.empty() || static_cast<uint8_t>(frame[0]) != relay::kDataFrame ||
          !recv_->Open(recvN_, std::string_view(frame).substr(1), inner) || inner.size() < 5) {
        ws_->Close(1008, "decrypt");
        break;
      }
      // Counts the frames that opened. The number comes from here and not from the frame, so a
      // repeated or reordered frame does not open and ends the connection.
      ++recvN_;
      const auto byte = [&](size_t i) { return static_cast<uint8_t>(inner[i]); };
      // The id is big-endian: bytes 0, 0, 1, 2 give 258.
      const uint32_t id = (uint32_t{byte(1)} << 24) | (uint32_t{byte(2)} << 16) |
                          (uint32_t{byte(3)} << 8) | uint32_t{byte(4)};
      handle(byte(0), id, std::string_view(inner).substr(5));
    }
    std::lock_guard lock(mu_);
    // Answer tasks hold their own pointer to the stream, so clearing the map does not stop them;
    // the flag does.
    for (auto& [id, stream] : streams_) stream->cancelled = true;
    streams_.clear();
  }

 private:
  bool write(std::string_view message) {
    auto [ctx, cancel] = base::WithTimeout(base::Background(), kWriteLimit);
    base::Error err = ws_->Write(ctx, relay::MessageKind::kBinary, message);
    cancel();
    return !err;
  }

  bool sendFrame(uint8_t type, uint32_t id, std::string_view payload) {
    std::string inner(1, static_cast<char>(type));
    for (int shift = 24; shift >= 0; shift -= 8) inner.push_back(static_cast<char>(id >> shift));
    inner.append(payload);
    // Sealing and writing stay under one lock: the client opens frames by count, so they must
    // leave in the order in which they were numbered.
    std::lock_guard lock(sendMu_);
    std::string frame(1, static_cast<char>(relay::kDataFrame));
    send_->Seal(sendN_++, inner, frame);
    return write(frame);
  }

  void handle(uint8_t type, uint32_t id, std::string_view payload) {
    {
      std::lock_guard lock(host_.mu);
      // Recorded before the frame is acted on, whatever its type. A caller woken by AwaitFrame may
      // therefore be ahead of the frame's effect.
      host_.frames.push_back({.type = type, .stream = id, .size = payload.size()});
    }
    host_.idle.notify_all();
    std::shared_ptr<HostStream> stream;
    {
      std::lock_guard lock(mu_);
      auto found = streams_.find(id);
      if (found != streams_.end()) stream = found->second;
    }
    switch (type) {
      case relay::kRequestHead: {
        base::Result<relay::Head> head = relay::DecodeHead(payload);
        if (!head) {
          // A bad head fails its own stream; the connection and the other streams go on.
          relay::Head error{.error = "bad request head"};
          sendFrame(relay::kHostError, id, relay::EncodeHead(error));
          return;
        }
        auto fresh = std::make_shared<HostStream>();
        fresh->head = std::move(*head);
        {
          std::lock_guard lock(host_.mu);
          // Decided once, when the head arrives: a later Drain does not change a stream already
          // open.
          fresh->drained = host_.drained.contains(relayPathOf(fresh->head.path));
        }
        std::lock_guard lock(mu_);
        streams_[id] = std::move(fresh);
        return;
      }
      case relay::kRequestBody:
        // Body frames for an unknown id, such as one just cancelled, are dropped and not counted
        // in bodyBytes.
        if (!stream) return;
        host_.bodyBytes += static_cast<int64_t>(payload.size());
        if (stream->drained) {
          stream->drainedBytes += static_cast<int64_t>(payload.size());
        } else {
          stream->body.append(payload);
        }
        return;
      case relay::kRequestEnd:
        // The answer runs beside the reader, which can then still take a cancel for this very
        // stream.
        if (stream) answer(id, stream);
        return;
      case relay::kCancel: {
        if (stream) stream->cancelled = true;
        std::lock_guard lock(mu_);
        streams_.erase(id);
        return;
      }
      default:
        return;
    }
  }

  void answer(uint32_t id, std::shared_ptr<HostStream> stream) {
    {
      std::lock_guard lock(host_.mu);
      // Counted on the reader thread before the task starts. The destructor joins that thread
      // first, so it cannot see zero while a task is about to begin.
      ++host_.answering;
    }
    auto self = shared_from_this();
    base::Go([self, id, stream] {
      self->respond(id, *stream);
      {
        std::lock_guard lock(self->mu_);
        self->streams_.erase(id);
      }
      std::lock_guard lock(self->host_.mu);
      --self->host_.answering;
      // Notified under the lock, so the destructor's wait cannot return, and the state go away,
      // before this call is done.
      self->host_.idle.notify_all();
    });
  }

  void respond(uint32_t id, HostStream& stream) {
    Answer answer;
    // A drained request does not reach the engine; the reply states how many bytes came, as
    // {"bytes":5} for a body of 5.
    if (stream.drained) {
      base::Json body = base::Json::object();
      body["bytes"] = stream.drainedBytes;
      answer.body = body.dump();
    } else {
      answer = host_.engine.Serve(stream.head.method, stream.head.path, stream.head.headers,
                                  std::move(stream.body));
    }
    relay::Head head{.status = answer.status, .headers = answer.headers};
    head.headers.emplace_back("Content-Type", answer.contentType);
    // The length of a streamed answer is not known when its head is sent.
    if (!answer.stream)
      head.headers.emplace_back("Content-Length", std::to_string(answer.body.size()));
    if (stream.cancelled || !sendFrame(relay::kReplyHead, id, relay::EncodeHead(head))) return;
    if (!answer.stream) {
      // An empty body skips the loop, and the reply is a head followed directly by its end.
      for (size_t at = 0; at < answer.body.size(); at += kReplyPiece) {
        if (stream.cancelled) return;
        if (!sendFrame(relay::kReplyBody, id,
                       std::string_view(answer.body).substr(at, kReplyPiece))) {
          return;
        }
      }
      if (!stream.cancelled) sendFrame(relay::kReplyEnd, id, {});
      return;
    }
    for (;;) {
      if (stream.cancelled) return;
      std::string out;
      const StreamStep step = answer.stream(out);
      // Sent before the step is looked at, so bytes that come with the last step still go out
      // ahead of the end or error frame.
      if (!out.empty() && !sendFrame(relay::kReplyBody, id, out)) return;
      if (step == StreamStep::kEnd) {
        sendFrame(relay::kReplyEnd, id, {});
        return;
      }
      if (step == StreamStep::kBreak) {
        sendFrame(relay::kHostError, id, relay::EncodeHead({.error = "stream broke"}));
        return;
      }
    }
  }

  RelayHost::State& host_;
  std::shared_ptr<relay::WebSocket> ws_;
  std::unique_ptr<relay::Aead> recv_;  // reader thread only
  uint64_t recvN_ = 0;
  std::mutex sendMu_;  // guards send_ and sendN_ and orders the writes
  std::unique_ptr<relay::Aead> send_;
  uint64_t sendN_ = 0;
  std::mutex mu_;  // guards streams_
  std::map<uint32_t, std::shared_ptr<HostStream>> streams_;
};

}  // namespace

void RelayHost::State::spawn(std::function<void()> fn) {
  std::lock_guard lock(mu);
  // Checked under the same lock as the destructor's swap: a thread is either in the list to be
  // joined or not started.
  if (stopping) return;
  threads.emplace_back(std::move(fn));
}

void RelayHost::State::dialWaiting() {
  spawn([self = shared_from_this()] {
    auto [ctx, cancel] = base::WithTimeout(base::Background(), kDialLimit);
    base::Result<std::unique_ptr<relay::WebSocket>> dialed =
        relay::DialWebSocket(ctx, self->options.url + "/v1/host");
    cancel();
    if (!dialed) return;
    std::shared_ptr<relay::WebSocket> ws = std::move(*dialed);
    {
      std::lock_guard lock(self->mu);
      // Either the destructor finds this socket in the list and drops it, or this check sees
      // stopping. Without the shared lock a socket could slip between the two and leave its thread
      // blocked in a read.
      if (self->stopping) return;
      self->sockets.push_back(ws);
    }
    self->waitForClient(ws);
  });
}

void RelayHost::State::waitForClient(std::shared_ptr<relay::WebSocket> ws) {
  ws->SetReadLimit(relay::kReadLimit);
  base::Json hello = base::Json::object();
  hello["t"] = "host";
  hello["account"] = options.account;
  hello["host"] = hostID;
  hello["token"] = options.token;
  auto [ctx, cancel] = base::WithTimeout(base::Background(), kWriteLimit);
  base::Error sent = ws->Write(ctx, relay::MessageKind::kText, hello.dump());
  cancel();
  if (sent) return;
  for (;;) {
    base::Result<relay::Message> told = ws->Read();
    if (!told) return;
    base::Result<base::Json> doc = base::ParseJSON(told->data);
    if (!doc || !doc->is_object()) return;
    const auto t = doc->find("t");
    if (t == doc->end() || !t->is_string()) return;
    // "ready" may come before "client" and changes nothing; other messages give the connection up.
    if (*t == "ready") continue;
    if (*t != "client") return;
    break;
  }
  // Dialed before serving, because serve holds this thread until its client is gone, and another
  // client needs a waiting connection meanwhile.
  dialWaiting();
  serve(ws);
}

void RelayHost::State::serve(const std::shared_ptr<relay::WebSocket>& ws) {
  base::Result<relay::Message> hello = ws->Read();
  if (!hello || hello->kind != relay::MessageKind::kBinary) return;
  auto link = std::make_shared<Link>(*this, ws);
  if (!link->Handshake(hello->data)) {
    ws->Close(1000, "");
    return;
  }
  link->Run();
}

RelayHost::RelayHost(std::shared_ptr<State> state) : state_(std::move(state)) {}

RelayHost::~RelayHost() {
  std::vector<std::thread> threads;
  for (;;) {
    {
      std::lock_guard lock(state_->mu);
      state_->stopping = true;
      for (const auto& weak : state_->sockets) {
        // The threads may be blocked reading from these sockets, so the drop has to come before
        // the joins.
        if (auto ws = weak.lock()) ws->Drop();
      }
      threads.swap(state_->threads);
    }
    if (threads.empty()) break;
    // Joined without the lock, which the threads take themselves. Once stopping is set spawn adds
    // no more, so the next round finds the list empty.
    for (std::thread& thread : threads) thread.join();
    threads.clear();
  }
  std::unique_lock lock(state_->mu);
  // Answer tasks are not in the thread list, yet they use the state and the engine, so they are
  // awaited by count.
  state_->idle.wait(lock, [&] { return state_->answering == 0; });
}

base::Result<std::unique_ptr<RelayHost>> RelayHost::Start(Engine& engine,
                                                          RelayHostOptions options) {
  auto state = std::make_shared<State>(engine, std::move(options));
  base::Result<std::string> key = base::RandomBytes(kKeyBytes);
  if (!key) return base::Fail(key.error());
  base::Result<std::string> pub = relay::detail::X25519Public(*key);
  if (!pub) return base::Fail(pub.error());
  state->privateKey = std::move(*key);
  state->publicKey = std::move(*pub);
  state->hostID = hostIDOf(state->publicKey);
  std::unique_ptr<RelayHost> host(new RelayHost(state));
  const std::string details = host->Details();
  // The handler holds its own copy of the text, so it does not depend on the host still being
  // there.
  engine.Route("GET", "/api/relay", [details](const Call&) { return Answer{.body = details}; });
  // Comes last, as the dialing thread sends hostID and the handshake uses the keys, both read
  // without a lock.
  state->dialWaiting();
  return host;
}

std::string RelayHost::Details() const {
  base::Json doc = base::Json::object();
  doc["url"] = state_->options.url;
  doc["account"] = state_->options.account;
  doc["host"] = state_->hostID;
  // The whole public key, from which a client can derive the host's half of the handshake; "host"
  // is just the shortened digest.
  doc["key"] = base::base64::Encode(state_->publicKey, base::base64::kStd);
  doc["token"] = state_->options.token;
  return doc.dump();
}

std::string RelayHost::PublicKey() const { return state_->publicKey; }
std::string RelayHost::HostID() const { return state_->hostID; }

std::vector<RelayFrame> RelayHost::Frames() const {
  std::lock_guard lock(state_->mu);
  return state_->frames;
}

bool RelayHost::AwaitFrame(uint8_t type, uint32_t stream, base::Duration limit) const {
  std::unique_lock lock(state_->mu);
  // Searches the frames from the start, so one that arrived before the call counts at once.
  // Finished answers wake the wait too, which then searches again; at the limit the result is
  // false.
  return state_->idle.wait_for(lock, limit, [&] {
    for (const RelayFrame& frame : state_->frames) {
      if (frame.type == type && frame.stream == stream) return true;
    }
    return false;
  });
}

int64_t RelayHost::BodyBytes() const { return state_->bodyBytes.load(); }

void RelayHost::Drain(std::string path) {
  std::lock_guard lock(state_->mu);
  // Compared with the path up to its '?', so "/up" covers "/up?x=1", while an entry with a query
  // would match nothing.
  state_->drained.insert(std::move(path));
}

}  // namespace standin::zib
