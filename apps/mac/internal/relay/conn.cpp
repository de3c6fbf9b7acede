#include "apps/mac/internal/relay/conn.h"

#include <chrono>
#include <condition_variable>
#include <optional>
#include <utility>

#include "apps/mac/internal/relay/body_queue.h"
#include "apps/mac/internal/relay/head.h"
#include "apps/mac/internal/relay/protocol.h"
#include "base/go.h"
#include "base/http_body.h"
#include "base/http_headers.h"
#include "base/json.h"
#include "base/json_read.h"
#include "base/quote.h"

namespace kuvo::relay {

namespace {

using namespace std::chrono_literals;

constexpr base::Duration kWriteLimit = 30s;
constexpr base::Duration kPingEvery = 25s;
constexpr base::Duration kPongLimit = 20s;
constexpr size_t kInnerHeader = 5;
constexpr uint16_t kNormalClosure = 1000;
constexpr uint16_t kPolicyViolation = 1008;

BASE_DEFINE_ERROR(ErrBadResponseHead, "relay: bad response head");

base::Error relayRefused(std::string code) {
  std::string message = "relay: relay refused: " + code;
  return base::Error::WithPayload(RelayError{.Code = std::move(code)}, std::move(message));
}

std::string innerFrame(uint8_t type, uint32_t id, std::string_view payload) {
  std::string frame;
  frame.reserve(kInnerHeader + payload.size());
  frame.push_back(static_cast<char>(type));
  for (int shift = 24; shift >= 0; shift -= 8) frame.push_back(static_cast<char>(id >> shift));
  frame.append(payload);
  return frame;
}

// The request URI (path and query) of an absolute URL, as it was written.
std::string requestURI(std::string_view url) {
  const size_t fragment = url.find('#');
  if (fragment != std::string_view::npos) url = url.substr(0, fragment);
  const size_t scheme = url.find("://");
  const size_t authority = scheme == std::string_view::npos ? 0 : scheme + 3;
  const size_t path = url.find_first_of("/?", authority);
  if (path == std::string_view::npos) return "/";
  if (url[path] == '?') return "/" + std::string(url.substr(path));
  return std::string(url.substr(path));
}

// The framing headers travel as frames, and the host names no host.
bool sentAsHeader(std::string_view name) {
  return !base::HeaderNameEquals(name, "Host") && !base::HeaderNameEquals(name, "Content-Length") &&
         !base::HeaderNameEquals(name, "Transfer-Encoding");
}

// Fills `piece` from `body` until it is full or the body ends.
base::Result<size_t> readPiece(base::HttpBodySource& body, std::string& piece) {
  size_t filled = 0;
  while (filled < piece.size()) {
    base::Result<size_t> n =
        body.Read(std::span<char>(piece.data() + filled, piece.size() - filled));
    if (!n) return n;
    if (*n == 0) break;
    filled += *n;
  }
  return filled;
}

}  // namespace

struct Conn::Stream {
  std::mutex mu;  // guards head, failure and failed
  std::condition_variable cv;
  std::optional<relay::Head> head;
  base::Error failure;
  bool failed = false;
  std::shared_ptr<BodyQueue> body = std::make_shared<BodyQueue>();
};

namespace {

// The reply body handed to the caller.
class ReplyBody final : public base::HttpBody {
 public:
  ReplyBody(std::function<void()> cancel, std::shared_ptr<BodyQueue> queue, base::Context ctx)
      : cancel_(std::move(cancel)), queue_(std::move(queue)), ctx_(std::move(ctx)) {}
  ~ReplyBody() override { Close(); }

  base::Result<size_t> Read(std::span<char> buffer) override {
    if (closed_) return base::Fail(base::ErrHttpBodyClosed());
    return queue_->Read(ctx_, buffer);
  }

  void Close() override {
    if (closed_) return;
    closed_ = true;
    if (queue_->Finish(base::ErrHttpBodyClosed())) cancel_();
  }

 private:
  std::function<void()> cancel_;
  std::shared_ptr<BodyQueue> queue_;
  base::Context ctx_;
  bool closed_ = false;
};

}  // namespace

Conn::Conn(std::shared_ptr<WebSocket> ws, Session session, base::Clock& clock)
    : ws_(std::move(ws)), clock_(clock), s_(std::move(session)) {
  auto [done, signal] = base::WithCancel(base::Background());
  done_ = done;
  signalDone_ = signal;
}

Conn::~Conn() { ws_->Drop(); }

base::Error Conn::Failure() const {
  std::lock_guard lock(mu_);
  return err_;
}

void Conn::start() {
  std::shared_ptr<Conn> self = shared_from_this();
  base::GoThread("relay reader", [self] { self->readLoop(); });
  base::GoThread("relay pinger", [self] { self->pingLoop(); });
}

void Conn::readLoop() {
  for (;;) {
    base::Result<Message> message = ws_->Read();
    if (!message) {
      shutdown(message.error());
      return;
    }
    if (message->kind == MessageKind::kText) continue;
    base::Result<std::string> inner = s_.Open(message->data);
    if (!inner || inner->size() < kInnerHeader) {
      shutdown(ErrBadFrame());
      ws_->Close(kPolicyViolation, "decrypt");
      return;
    }
    const auto byte = [&](size_t i) { return static_cast<uint8_t>((*inner)[i]); };
    const uint32_t id = (uint32_t{byte(1)} << 24) | (uint32_t{byte(2)} << 16) |
                        (uint32_t{byte(3)} << 8) | uint32_t{byte(4)};
    ++messages_;
    route(byte(0), id, std::string_view(*inner).substr(kInnerHeader));
  }
}

void Conn::route(uint8_t type, uint32_t id, std::string_view payload) {
  std::shared_ptr<Stream> stream = lookup(id);
  if (!stream) return;
  switch (type) {
    case kReplyHead: {
      base::Result<Head> head = DecodeHead(payload);
      if (!head) {
        fail(stream, ErrBadResponseHead());
        return;
      }
      {
        // A second head for the stream is dropped: the first one stands.
        std::lock_guard lock(stream->mu);
        if (stream->head || stream->failed) return;
        stream->head = std::move(*head);
      }
      stream->cv.notify_all();
      return;
    }
    case kReplyBody:
      // A full reply queue holds this task, and with it every read of the
      // socket, until its reader has made room. Only that wait counts as
      // held: a write that finds room is over before the pinger could tell.
      stream->body->Write(payload, &held_);
      return;
    case kReplyEnd: {
      // Once forgotten, no frame can bring the head a request still waits
      // for: a reply that ends without one fails it. Only this task sets it.
      bool headless = false;
      {
        std::lock_guard lock(stream->mu);
        headless = !stream->head;
      }
      if (headless) {
        fail(stream, ErrBadResponseHead());
      } else {
        stream->body->Finish({});
      }
      forget(id);
      return;
    }
    case kHostError: {
      base::Result<Head> head = DecodeHead(payload);
      const std::string text = head ? head->error : std::string();
      fail(stream, base::Errorf("relay: host error {}", base::Quote(text)));
      forget(id);
      return;
    }
    default:
      return;
  }
}

void Conn::pingLoop() {
  for (;;) {
    if (clock_.Sleep(done_, kPingEvery)) return;
    auto [ctx, cancel] = base::WithTimeout(done_, kPongLimit, &clock_);
    // The pong is read by the reader task, behind whatever came first: while
    // a reader of a reply holds that task, or messages still arrive, a late
    // pong says nothing of the connection, and the next ping asks again.
    const uint64_t before = messages_;
    auto silent = [this, before] { return !held_ && messages_ == before; };
    // A ping that times out fails the tunnel for that reason. Registered
    // before the ping's own wait, this runs before a write still in flight is
    // aborted by dropping the socket, which the reader would otherwise report
    // first as the socket closing.
    std::function<bool()> unregister =
        ctx.AfterDone([self = shared_from_this(), deadline = ctx, silent] {
          if (base::Is(deadline.Err(), base::ErrDeadlineExceeded()) && silent())
            self->shutdown(deadline.Err());
        });
    base::Error err = ws_->Ping(ctx);
    unregister();
    cancel();
    if (done_.Done()) return;
    if (base::Is(err, base::ErrDeadlineExceeded()) && !silent()) continue;
    if (err) {
      shutdown(err);
      ws_->Drop();
      return;
    }
  }
}

base::Error Conn::send(uint8_t type, uint32_t id, std::string_view payload) {
  std::lock_guard sending(sendMu_);
  if (done_.Done()) return ErrRelayClosed();
  const std::string frame = s_.Seal(innerFrame(type, id, payload));
  auto [ctx, cancel] = base::WithTimeout(base::Background(), kWriteLimit, &clock_);
  base::Error err = ws_->Write(ctx, MessageKind::kBinary, frame);
  cancel();
  if (err) shutdown(err);
  return err;
}

void Conn::shutdown(base::Error failure) {
  std::map<uint32_t, std::shared_ptr<Stream>> taken;
  {
    std::lock_guard lock(mu_);
    if (err_) return;
    err_ = failure;
    taken.swap(streams_);
  }
  signalDone_();
  for (const auto& [id, stream] : taken) fail(stream, failure);
}

void Conn::fail(const std::shared_ptr<Stream>& stream, const base::Error& failure) {
  {
    std::lock_guard lock(stream->mu);
    if (stream->failed) return;
    stream->failed = true;
    stream->failure = failure;
  }
  stream->cv.notify_all();
  stream->body->Finish(failure);
}

std::shared_ptr<Conn::Stream> Conn::lookup(uint32_t id) {
  std::lock_guard lock(mu_);
  auto found = streams_.find(id);
  return found == streams_.end() ? nullptr : found->second;
}

void Conn::forget(uint32_t id) {
  std::lock_guard lock(mu_);
  streams_.erase(id);
}

void Conn::cancel(uint32_t id) {
  forget(id);
  // The stream is over for this side whether or not the host hears of it.
  (void)send(kCancel, id, {});
}

void Conn::abandon(Stream& stream, uint32_t id, const base::Error& failure) {
  // A host may send body ahead of the head; with nobody left to read it, a
  // full queue would hold the reader task, and the whole tunnel, for good.
  stream.body->Finish(failure);
  cancel(id);
}

void Conn::Close() {
  shutdown(ErrRelayClosed());
  ws_->Close(kNormalClosure, "");
}

base::Result<base::HttpResponse> Conn::RoundTrip(const base::Context& ctx,
                                                 base::HttpRequest request) {
  std::unique_ptr<base::HttpBodySource> body = std::move(request.body);
  return RoundTripWith(ctx, request, body.get());
}

base::Result<base::HttpResponse> Conn::RoundTripWith(const base::Context& ctx,
                                                     const base::HttpRequest& request,
                                                     base::HttpBodySource* body) {
  auto stream = std::make_shared<Stream>();
  uint32_t id = 0;
  {
    std::lock_guard lock(mu_);
    if (err_) return base::Fail(ErrRelayClosed());
    id = ++next_;
    streams_[id] = stream;
  }

  Head head{.method = request.method, .path = requestURI(request.url)};
  for (const auto& [name, value] : request.headers.entries()) {
    if (sentAsHeader(name)) head.headers.emplace_back(base::CanonicalHeaderKey(name), value);
  }
  if (base::Error err = send(kRequestHead, id, EncodeHead(head))) {
    forget(id);
    return base::Fail(err);
  }
  if (body) {
    std::string piece(kMaxBodyPiece, '\0');
    for (;;) {
      if (ctx.Done()) {
        abandon(*stream, id, ctx.Err());
        return base::Fail(ctx.Err());
      }
      base::Result<size_t> n = readPiece(*body, piece);
      if (!n) {
        abandon(*stream, id, n.error());
        return base::Fail(n.error());
      }
      if (*n == 0) break;
      if (base::Error err = send(kRequestBody, id, std::string_view(piece).substr(0, *n))) {
        forget(id);
        return base::Fail(err);
      }
      if (*n < piece.size()) break;
    }
  }
  if (base::Error err = send(kRequestEnd, id, {})) {
    forget(id);
    return base::Fail(err);
  }

  std::function<bool()> unregister = ctx.AfterDone([stream] {
    std::lock_guard lock(stream->mu);
    stream->cv.notify_all();
  });
  std::unique_lock lock(stream->mu);
  stream->cv.wait(lock, [&] { return stream->head || stream->failed || ctx.Done(); });
  const bool failed = stream->failed;
  const base::Error failure = stream->failure;
  std::optional<Head> reply = stream->head;
  lock.unlock();
  unregister();
  if (failed) return base::Fail(failure);
  if (!reply) {
    abandon(*stream, id, ctx.Err());
    return base::Fail(ctx.Err());
  }

  base::HttpResponse response;
  response.status = reply->status;
  for (auto& [name, value] : reply->headers) {
    response.headers.Add(base::CanonicalHeaderKey(name), std::move(value));
  }
  response.contentLength = base::ContentLengthOf(response.headers);
  std::weak_ptr<Conn> weak = weak_from_this();
  auto cancelStream = [weak, id] {
    if (std::shared_ptr<Conn> conn = weak.lock()) conn->cancel(id);
  };
  // The body watcher: the request's context ending ends the body and the
  // stream, unless the body has ended first.
  std::shared_ptr<BodyQueue> queue = stream->body;
  std::function<bool()> unwatch = ctx.AfterDone([queue, ctx, cancelStream] {
    if (queue->Finish(ctx.Err())) base::Go(cancelStream);
  });
  queue->OnEnd([unwatch] { unwatch(); });
  response.body = std::make_unique<ReplyBody>(cancelStream, queue, ctx);
  return response;
}

base::Result<std::shared_ptr<Conn>> Dial(const base::Context& ctx, const Config& config,
                                         ConnOptions options) {
  std::string endpoint = config.URL;
  if (endpoint.ends_with("/")) endpoint.pop_back();
  endpoint += "/v1/client";
  Dialer dial = options.HTTP ? options.HTTP : Dialer(DialWebSocket);
  base::Result<std::unique_ptr<WebSocket>> opened = dial(ctx, endpoint);
  if (!opened) return base::Fail(ctx.Done() ? ctx.Err() : opened.error());
  std::shared_ptr<WebSocket> ws = std::move(*opened);
  // Reads have no deadline of their own: ctx ending drops the connection.
  std::function<bool()> unwatch = ctx.AfterDone([ws] { ws->Drop(); });

  auto opening = [&]() -> base::Result<Session> {
    ws->SetReadLimit(kReadLimit);
    base::Json hello = base::Json::object();
    hello["account"] = config.Account;
    hello["host"] = config.Host;
    hello["t"] = "hello";
    hello["token"] = config.Token;
    hello["v"] = 1;
    if (base::Error err = ws->Write(ctx, MessageKind::kText, hello.dump())) return base::Fail(err);
    base::Result<Message> answer = ws->Read();
    if (!answer) return base::Fail(answer.error());
    base::Result<base::Json> reply = base::ParseJSON(answer->data);
    if (answer->kind != MessageKind::kText || !reply || !reply->is_object()) {
      return base::Fail(relayRefused("invalid"));
    }
    // Keys in any letter case, as in every JSON the relay and the engine send.
    std::string t, code;
    if (const base::Json* found = base::Member(*reply, "t"); found && found->is_string())
      t = *found;
    if (const base::Json* found = base::Member(*reply, "code"); found && found->is_string())
      code = *found;
    if (t != "ready") return base::Fail(relayRefused(code));

    base::Result<ClientHandshake> hs = StartClient(config.HostKey);
    if (!hs) return base::Fail(hs.error());
    if (base::Error err = ws->Write(ctx, MessageKind::kBinary, hs->Hello)) return base::Fail(err);
    base::Result<Message> hostReply = ws->Read();
    if (!hostReply) return base::Fail(hostReply.error());
    if (hostReply->kind != MessageKind::kBinary) return base::Fail(ErrHandshake());
    return hs->Finish(hostReply->data);
  };
  base::Result<Session> session = opening();
  unwatch();
  if (!session) {
    ws->Close(kNormalClosure, "");
    return base::Fail(ctx.Done() ? ctx.Err() : session.error());
  }
  base::Clock& clock = options.Clock ? *options.Clock : base::RealClock();
  std::shared_ptr<Conn> conn(new Conn(std::move(ws), std::move(*session), clock));
  conn->start();
  return conn;
}

}  // namespace kuvo::relay
