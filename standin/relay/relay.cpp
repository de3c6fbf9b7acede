// The stand-in relay's network side, on Boost.Beast: one I/O thread, one Peer
// per connection. A peer reads the next message only after the previous one
// has been written to its partner, so a fast sender is held back by a slow
// receiver instead of filling the relay's memory.

#include "standin/relay/relay.h"

#include <unistd.h>

#include <array>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "base/json.h"

namespace standin::relay {

namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;

using namespace std::chrono_literals;

// How long a client waits for a host connection to become free.
// Small socket buffers keep what sits between the two ends of a pair short.
constexpr int kSocketBuffer = 64 << 10;

// A missing field and one of the wrong type both come back empty, so callers need a single check
// and no exception is thrown for a badly typed hello.
std::string textOf(const base::Json& doc, const char* key) {
  auto found = doc.find(key);
  if (found == doc.end() || !found->is_string()) return {};
  return found->get<std::string>();
}

std::string refusal(const std::string& code) {
  base::Json doc = base::Json::object();
  doc["t"] = "refused";
  doc["code"] = code;
  return doc.dump();
}

}  // namespace

class Peer;
class TlsFront;
using PairKey = std::pair<std::string, std::string>;  // account, host id

// The relay's data falls into three groups. The addresses, ports, host wait and TLS context are
// set in Start before the thread runs and only read afterwards; the group under mu is shared with
// calling threads; the rest belongs to the I/O thread and has no lock.
struct Relay::State {
  // Declared first so that it is destroyed last: the acceptors and the sockets and timers of
  // queued peers are bound to it.
  net::io_context io;
  tcp::acceptor acceptor{io};
  std::thread thread;
  std::string host;
  int port = 0;
  std::chrono::milliseconds hostWait{0};
  // The TLS side: its connections are carried to the plain port.
  std::unique_ptr<net::ssl::context> tls;
  tcp::acceptor tlsAcceptor{io};
  int tlsPort = 0;

  mutable std::mutex mu;  // guards the fields up to peers
  std::map<std::string, std::string> tokens;
  std::deque<std::string> refusals;
  std::vector<std::string> clientPaths;
  std::string needle;
  bool saw = false;
  size_t forwarded = 0;
  size_t paired = 0;

  // I/O thread only.
  std::vector<int> stalledSockets;  // closed when the relay stops
  // Weak, so the list does not keep finished connections alive. Entries of dead peers stay behind
  // and are skipped when lock() gives null.
  std::vector<std::weak_ptr<Peer>> clients;
  std::vector<std::weak_ptr<Peer>> all;
  // These references own the hosts. An idle host has no read pending, so once its "ready" is
  // written nothing else keeps it alive.
  std::map<PairKey, std::deque<std::shared_ptr<Peer>>> idleHosts;
  std::map<PairKey, std::deque<std::shared_ptr<Peer>>> waitingClients;

  void accept();
  void acceptTls();
  void offerHost(const PairKey& key, const std::shared_ptr<Peer>& host);
  void seekHost(const PairKey& key, const std::shared_ptr<Peer>& client);
  void pair(const std::shared_ptr<Peer>& client, const std::shared_ptr<Peer>& host);
  void count(std::string_view message);
  bool admits(const std::string& account, const std::string& token) const;
  // Runs fn on the I/O thread and waits for it.
  void onIOThread(std::function<void()> fn);
};

// One WebSocket connection, a host or a client depending on its request path. It goes from HTTP
// request to upgrade, hello, pairing and then a loop of forwarding, all on the I/O thread.
// Callbacks capture a shared pointer to the peer, so it lives while an operation is pending or a
// queue in State holds it.
class Peer : public std::enable_shared_from_this<Peer> {
 public:
  Peer(Relay::State& relay, tcp::socket socket)
      : relay_(relay), ws_(std::move(socket)), timer_(relay.io) {}

  // The HTTP request is read separately before the WebSocket handshake because its path decides
  // the peer's role, and because a wrong path gets a plain 404 instead of an upgrade.
  void Start() {
    auto self = shared_from_this();
    http::async_read(ws_.next_layer(), buffer_, request_,
                     [self](beast::error_code ec, size_t) { self->onRequest(ec); });
  }

  // Ends the connection at once; the partner's too.
  void End() {
    if (ended_) return;
    // Set before the partner is told, since the partner's End calls back into this one; the flag
    // stops the two from calling each other for ever.
    ended_ = true;
    timer_.cancel();
    beast::error_code ignored;
    ws_.next_layer().shutdown(tcp::socket::shutdown_both, ignored);
    ws_.next_layer().close(ignored);
    if (auto partner = partner_.lock()) partner->End();
  }

  // Stops reading for good while the connection stays open, unanswered: a
  // duplicate of the socket is kept (returned) and the peer's own is closed,
  // which neither sends anything nor ends the TCP connection.
  int Stall() {
    if (ended_ || stalled_) return -1;
    // Set before the close below, which aborts the pending read. onForward sees the flag and
    // returns, where it would otherwise call End and take the partner down too.
    stalled_ = true;
    const int kept = ::dup(ws_.next_layer().native_handle());
    beast::error_code ignored;
    ws_.next_layer().close(ignored);
    return kept;
  }

  // Queues a message; `then` runs once it is written (or dropped).
  void Send(bool binary, std::string data, std::function<void()> then) {
    // A dropped message still runs its callback. When a client is stalled, its host therefore goes
    // on reading and its messages are thrown away, instead of the host stopping for good.
    if (ended_ || stalled_) {
      if (then) then();
      return;
    }
    outbox_.push_back({binary, std::move(data), std::move(then)});
    // A message stays at the front until it is written, so a size of 1 means no write was running.
    // With 2 or more, the running write's completion starts the next; Beast allows one write at a
    // time on a stream.
    if (outbox_.size() == 1) writeNext();
  }

  void PairWith(const std::shared_ptr<Peer>& partner) {
    // Both sides point at each other weakly, as two owning pointers would keep the pair alive for
    // ever.
    partner_ = partner;
    timer_.cancel();
    // Cancelling cannot recall a timer callback that is already queued with success. Clearing the
    // flag makes that callback return instead of refusing a client that has just been paired.
    waiting_ = false;
  }

  void ReadForward() {
    if (ended_ || stalled_) return;
    readMessage(&Peer::onForward);
  }

  bool Waiting() const { return waiting_ && !ended_; }
  bool Ended() const { return ended_; }

  // A client waits a little for a free host; then it is refused.
  void WaitForHost() {
    waiting_ = true;
    timer_.expires_after(relay_.hostWait);
    auto self = shared_from_this();
    timer_.async_wait([self](beast::error_code ec) {
      if (ec || !self->waiting_) return;
      self->waiting_ = false;
      // The connection ends in the callback, after the refusal is written; ending it straight away
      // would drop the message before the client could read it.
      self->Send(false, refusal("host-offline"), [self] { self->End(); });
    });
  }

 private:
  struct Outgoing {
    bool binary;
    std::string data;
    std::function<void()> then;
  };

  void onRequest(beast::error_code ec) {
    if (ec) return End();
    const std::string path(request_.target());
    // The whole target is compared, so a path with a query string is not a host. Anything else is
    // recorded as a client path, even when it is answered with 404 below.
    host_ = path == "/v1/host";
    if (!host_) {
      std::lock_guard lock(relay_.mu);
      relay_.clientPaths.push_back(path);
    }
    if (!websocket::is_upgrade(request_) || (!host_ && path != "/v1/client")) {
      auto self = shared_from_this();
      // Shared because the write is asynchronous: the callback's copy keeps the response alive
      // until it has been sent.
      auto response = std::make_shared<http::response<http::string_body>>(http::status::not_found,
                                                                          request_.version());
      response->body() = "not found";
      response->prepare_payload();
      http::async_write(ws_.next_layer(), *response,
                        [self, response](beast::error_code, size_t) { self->End(); });
      return;
    }
    if (!host_) relay_.clients.push_back(weak_from_this());
    relay_.all.push_back(weak_from_this());
    // Zero turns off Beast's limit on message size, so large messages are forwarded whole.
    ws_.read_message_max(0);
    auto self = shared_from_this();
    ws_.async_accept(request_, [self](beast::error_code ec) {
      if (ec) return self->End();
      self->readMessage(&Peer::onHello);
    });
  }

  // Every message is read through this one call, so that Beast's read
  // operation is compiled once.
  void readMessage(void (Peer::*then)(beast::error_code)) {
    auto self = shared_from_this();
    ws_.async_read(buffer_, [self, then](beast::error_code ec, size_t) { ((*self).*then)(ec); });
  }

  void onHello(beast::error_code ec) {
    if (ec) return End();
    const std::string text = beast::buffers_to_string(buffer_.data());
    // Reads append to this buffer, so the hello has to be removed or it would sit in front of the
    // next message.
    buffer_.consume(buffer_.size());
    base::Result<base::Json> doc = base::ParseJSON(text);
    auto self = shared_from_this();
    // The parse result is tested before it is dereferenced. A hello must be a text message holding
    // a JSON object; a binary one is refused even if its bytes would parse.
    if (!ws_.got_text() || !doc || !doc->is_object()) {
      return Send(false, refusal("bad-hello"), [self] { self->End(); });
    }
    const std::string t = textOf(*doc, "t");
    const PairKey key{textOf(*doc, "account"), textOf(*doc, "host")};
    if (host_) {
      if (t != "host" || !relay_.admits(key.first, textOf(*doc, "token"))) {
        return Send(false, refusal("unauthorized"), [self] { self->End(); });
      }
      base::Json ready = base::Json::object();
      ready["t"] = "ready";
      // Queued before the host is offered. A client may already be waiting, in which case
      // offerHost pairs at once and its "client" message must come after this "ready".
      Send(false, ready.dump(), nullptr);
      relay_.offerHost(key, self);
      return;
    }
    std::string scripted;
    {
      std::lock_guard lock(relay_.mu);
      // A scripted refusal is used up by the next client whose hello is a JSON object, and wins
      // over the checks below, even for a valid account. A hello refused above does not use one
      // up.
      if (!relay_.refusals.empty()) {
        scripted = relay_.refusals.front();
        relay_.refusals.pop_front();
      }
    }
    auto version = doc->find("v");
    // The version must be the integer 1; a missing field or the string "1" is answered with
    // bad-hello.
    const bool v1 = version != doc->end() && version->is_number_integer() && *version == 1;
    if (scripted.empty() && (t != "hello" || !v1)) scripted = "bad-hello";
    if (scripted.empty() && !relay_.admits(key.first, textOf(*doc, "token"))) {
      scripted = "unauthorized";
    }
    if (!scripted.empty()) return Send(false, refusal(scripted), [self] { self->End(); });
    relay_.seekHost(key, self);
  }

  void onForward(beast::error_code ec) {
    // Comes before the error check because stalling closes the socket, so the read ends with an
    // error that must not end the pair.
    if (stalled_) return;
    if (ec) return End();
    // Text after the hello is discarded without being counted; forwarding is for binary messages.
    if (ws_.got_text()) {
      buffer_.consume(buffer_.size());
      return ReadForward();
    }
    std::string message = beast::buffers_to_string(buffer_.data());
    buffer_.consume(buffer_.size());
    auto partner = partner_.lock();
    if (!partner) return End();
    // Counted when taken from the sender, so the total includes messages that a stalled partner
    // then drops.
    relay_.count(message);
    auto self = shared_from_this();
    partner->Send(true, std::move(message), [self] { self->ReadForward(); });
  }

  void writeNext() {
    auto self = shared_from_this();
    Outgoing& next = outbox_.front();
    ws_.binary(next.binary);
    // The write refers to the string inside the outbox without copying it. Adding to the back of a
    // deque does not move its elements, so the front stays in place while more messages are
    // queued.
    ws_.async_write(net::buffer(next.data), [self](beast::error_code ec, size_t) {
      // Moved out first, because pop_front destroys the entry that holds it.
      std::function<void()> then = std::move(self->outbox_.front().then);
      self->outbox_.pop_front();
      if (ec) {
        // After a failed write nothing more can be sent, so queued messages go, along with their
        // callbacks. The callback of the failed message itself still runs below.
        self->outbox_.clear();
        self->End();
      }
      if (then) then();
      // The callback may have ended the peer, hence the second test.
      if (!self->outbox_.empty() && !self->ended_) self->writeNext();
    });
  }

  Relay::State& relay_;
  websocket::stream<tcp::socket> ws_;
  net::steady_timer timer_;
  beast::flat_buffer buffer_;
  http::request<http::string_body> request_;
  std::deque<Outgoing> outbox_;
  std::weak_ptr<Peer> partner_;
  bool host_ = false;
  bool ended_ = false;
  bool stalled_ = false;
  bool waiting_ = false;
};

void Relay::State::accept() {
  acceptor.async_accept([this](beast::error_code ec, tcp::socket socket) {
    // Closing the acceptor in the destructor arrives here as an error, and returning without
    // another accept() ends the loop.
    if (ec) return;
    socket.set_option(net::socket_base::receive_buffer_size(kSocketBuffer));
    socket.set_option(net::socket_base::send_buffer_size(kSocketBuffer));
    socket.set_option(tcp::no_delay(true));
    // Nothing here keeps the peer; the callback of the read begun in Start holds it from now on.
    std::make_shared<Peer>(*this, std::move(socket))->Start();
    accept();
  });
}

// One TLS connection carried to the relay's plain port: the relay itself
// stays plain, and the client's TLS layer meets a real TLS server.
class TlsFront : public std::enable_shared_from_this<TlsFront> {
 public:
  TlsFront(Relay::State& relay, tcp::socket socket)
      : relay_(relay), outer_(std::move(socket), *relay.tls), inner_(relay.io) {}

  void Start() {
    auto self = shared_from_this();
    outer_.async_handshake(net::ssl::stream_base::server, [self](beast::error_code ec) {
      if (ec) return self->End();
      tcp::endpoint plain(net::ip::make_address("127.0.0.1"),
                          static_cast<unsigned short>(self->relay_.port));
      self->inner_.async_connect(plain, [self](beast::error_code ec) {
        if (ec) return self->End();
        // The two directions run as separate loops, each with its own buffer. A loop reads again
        // after its write is done, so the bytes being written are not overwritten.
        self->outward();
        self->inward();
      });
    });
  }

 private:
  // Client to relay.
  void inward() {
    auto self = shared_from_this();
    outer_.async_read_some(net::buffer(fromClient_), [self](beast::error_code ec, size_t n) {
      if (ec) return self->End();
      net::async_write(self->inner_, net::buffer(self->fromClient_, n),
                       [self](beast::error_code ec, size_t) {
                         if (ec) return self->End();
                         self->inward();
                       });
    });
  }
  // Relay to client.
  void outward() {
    auto self = shared_from_this();
    inner_.async_read_some(net::buffer(toClient_), [self](beast::error_code ec, size_t n) {
      if (ec) return self->End();
      net::async_write(self->outer_, net::buffer(self->toClient_, n),
                       [self](beast::error_code ec, size_t) {
                         if (ec) return self->End();
                         self->outward();
                       });
    });
  }
  // Closing both sockets makes the other direction's pending operation fail, which calls this
  // again; closing a closed socket changes nothing.
  void End() {
    beast::error_code ignored;
    outer_.next_layer().close(ignored);
    inner_.close(ignored);
  }

  Relay::State& relay_;
  net::ssl::stream<tcp::socket> outer_;
  tcp::socket inner_;
  std::array<char, 16 << 10> fromClient_;
  std::array<char, 16 << 10> toClient_;
};

void Relay::State::acceptTls() {
  tlsAcceptor.async_accept([this](beast::error_code ec, tcp::socket socket) {
    if (ec) return;
    socket.set_option(tcp::no_delay(true));
    std::make_shared<TlsFront>(*this, std::move(socket))->Start();
    acceptTls();
  });
}

void Relay::State::offerHost(const PairKey& key, const std::shared_ptr<Peer>& host) {
  std::deque<std::shared_ptr<Peer>>& waiting = waitingClients[key];
  while (!waiting.empty()) {
    std::shared_ptr<Peer> client = std::move(waiting.front());
    waiting.pop_front();
    // Clients that timed out or hung up stay queued until a host comes. With a timed-out A before
    // a waiting B, the host drops A and is paired with B.
    if (!client->Waiting()) continue;
    pair(client, host);
    return;
  }
  idleHosts[key].push_back(host);
}

void Relay::State::seekHost(const PairKey& key, const std::shared_ptr<Peer>& client) {
  std::deque<std::shared_ptr<Peer>>& idle = idleHosts[key];
  while (!idle.empty()) {
    std::shared_ptr<Peer> host = std::move(idle.front());
    idle.pop_front();
    // A host that ended while idle is still in the queue, so it is discarded here and the next
    // oldest is tried.
    if (host->Ended()) continue;
    pair(client, host);
    return;
  }
  // Marks the client as waiting before it is queued, as offerHost skips clients that are not.
  client->WaitForHost();
  waitingClients[key].push_back(client);
}

// Links both peers before sending anything, since forwarding looks up the partner. Each side
// starts reading once its own notice has been written.
void Relay::State::pair(const std::shared_ptr<Peer>& client, const std::shared_ptr<Peer>& host) {
  client->PairWith(host);
  host->PairWith(client);
  {
    std::lock_guard lock(mu);
    ++paired;
  }
  base::Json told = base::Json::object();
  told["t"] = "client";
  host->Send(false, told.dump(), [host] { host->ReadForward(); });
  base::Json ready = base::Json::object();
  ready["t"] = "ready";
  // Queued in the same turn of the I/O thread as the host's notice, so data from the host cannot
  // get ahead of this "ready": it joins the client's outbox behind it.
  client->Send(false, ready.dump(), [client] { client->ReadForward(); });
}

void Relay::State::count(std::string_view message) {
  std::lock_guard lock(mu);
  ++forwarded;
  // An empty needle would be found in any message, so it counts as no watch. Messages are searched
  // one by one, so text split over two is not seen, and a hit stays until Watch is called again.
  if (!needle.empty() && message.find(needle) != std::string_view::npos) saw = true;
}

bool Relay::State::admits(const std::string& account, const std::string& token) const {
  std::lock_guard lock(mu);
  auto found = tokens.find(account);
  return found != tokens.end() && found->second == token;
}

// Must be called from another thread while the I/O thread runs: on that thread itself it would
// wait for work queued behind it. Waiting is also what lets the posted callback refer to fn and
// done on this stack.
void Relay::State::onIOThread(std::function<void()> fn) {
  std::promise<void> done;
  net::post(io, [&] {
    fn();
    done.set_value();
  });
  done.get_future().wait();
}

Relay::Relay(std::shared_ptr<State> state) : state_(std::move(state)) {}

// Shuts down in order: the acceptors close so no new peer appears, then peers end on their own
// thread, and then the loop is stopped and joined. The state is released after that, when the
// thread no longer uses its raw pointer.
Relay::~Relay() {
  state_->onIOThread([state = state_.get()] {
    beast::error_code ignored;
    state->acceptor.close(ignored);
    state->tlsAcceptor.close(ignored);
    for (const std::weak_ptr<Peer>& weak : state->all) {
      if (auto peer = weak.lock()) peer->End();
    }
    state->idleHosts.clear();
    state->waitingClients.clear();
    // Closing the kept duplicates is what finally ends the TCP connections of stalled clients.
    for (int kept : state->stalledSockets) ::close(kept);
  });
  state_->io.stop();
  state_->thread.join();
}

base::Result<std::unique_ptr<Relay>> Relay::Start(RelayOptions options) {
  if (options.host != "127.0.0.1" && options.host != "localhost") {
    return base::Fail(base::Errorf("standin_relay: host {} is not loopback", options.host));
  }
  auto state = std::make_shared<State>();
  state->host = options.host;
  state->hostWait = options.hostWait;
  beast::error_code ec;
  const auto address =
      net::ip::make_address(options.host == "localhost" ? "127.0.0.1" : options.host);
  tcp::endpoint endpoint(address, static_cast<unsigned short>(options.port));
  // Each step runs if the one before it succeeded, so ec still holds the first failure when it is
  // reported.
  state->acceptor.open(endpoint.protocol(), ec);
  if (!ec) state->acceptor.set_option(net::socket_base::reuse_address(true), ec);
  if (!ec) state->acceptor.bind(endpoint, ec);
  if (!ec) state->acceptor.listen(net::socket_base::max_listen_connections, ec);
  if (ec) {
    return base::Fail(base::Errorf("standin_relay: cannot listen on {}:{}: {}", options.host,
                                   options.port, ec.message()));
  }
  // Port 0 lets the system choose, so the real number is read back from the socket for URL and the
  // TLS side.
  state->port = state->acceptor.local_endpoint().port();
  // Queues the first accept before the thread exists, which also gives run() work to do; with none
  // it would return at once.
  state->accept();
  if (!options.tlsCertFile.empty() && !options.tlsKeyFile.empty()) {
    state->tls = std::make_unique<net::ssl::context>(net::ssl::context::tls_server);
    state->tls->use_certificate_chain_file(options.tlsCertFile, ec);
    if (!ec) state->tls->use_private_key_file(options.tlsKeyFile, net::ssl::context::pem, ec);
    // The TLS listener takes any free port, whatever options.port says; TlsURL reports which.
    // Giving one of the two files without the other leaves TLS off.
    tcp::endpoint any(address, 0);
    if (!ec) state->tlsAcceptor.open(any.protocol(), ec);
    if (!ec) state->tlsAcceptor.bind(any, ec);
    if (!ec) state->tlsAcceptor.listen(net::socket_base::max_listen_connections, ec);
    if (ec) return base::Fail(base::Errorf("standin_relay: cannot serve TLS: {}", ec.message()));
    state->tlsPort = state->tlsAcceptor.local_endpoint().port();
    state->acceptTls();
  }
  State* raw = state.get();
  state->thread = std::thread([raw] { raw->io.run(); });
  return std::unique_ptr<Relay>(new Relay(std::move(state)));
}

std::string Relay::URL() const { return fmt::format("ws://{}:{}", state_->host, state_->port); }

std::string Relay::TlsURL() const {
  if (state_->tlsPort == 0) return {};
  return fmt::format("wss://{}:{}", state_->host, state_->tlsPort);
}

void Relay::AddAccount(std::string account, std::string token) {
  std::lock_guard lock(state_->mu);
  state_->tokens[std::move(account)] = std::move(token);
}

// Codes queue up in order, one for each client hello, so two calls refuse the next two clients.
void Relay::RefuseNext(std::string code) {
  std::lock_guard lock(state_->mu);
  state_->refusals.push_back(std::move(code));
}

// Hosts paired with these clients are ended as well, through Peer::End; idle hosts stay connected.
// The connections are closed by the time this returns.
void Relay::DropClients() {
  state_->onIOThread([state = state_.get()] {
    for (const std::weak_ptr<Peer>& weak : state->clients) {
      if (auto peer = weak.lock()) peer->End();
    }
  });
}

void Relay::StallClients() {
  state_->onIOThread([state = state_.get()] {
    for (const std::weak_ptr<Peer>& weak : state->clients) {
      if (auto peer = weak.lock()) {
        if (const int kept = peer->Stall(); kept >= 0) state->stalledSockets.push_back(kept);
      }
    }
  });
}

std::vector<std::string> Relay::ClientPaths() const {
  std::lock_guard lock(state_->mu);
  return state_->clientPaths;
}

size_t Relay::Paired() const {
  std::lock_guard lock(state_->mu);
  return state_->paired;
}

// Changes the needle and clears the result under one lock, so a message checked against the old
// needle cannot set the flag for the new one.
void Relay::Watch(std::string needle) {
  std::lock_guard lock(state_->mu);
  state_->needle = std::move(needle);
  state_->saw = false;
}

bool Relay::SawWatched() const {
  std::lock_guard lock(state_->mu);
  return state_->saw;
}

size_t Relay::Forwarded() const {
  std::lock_guard lock(state_->mu);
  return state_->forwarded;
}

}  // namespace standin::relay
