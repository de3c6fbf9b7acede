// The one file that speaks Boost.Beast. Every operation is started on the
// connection's own I/O thread and awaited by the calling task, so that the
// socket library sees a single thread while callers block as they please.
//
// Beast's WebSocket operations are templates over the layer below them, and
// instantiating them once over TCP and once more over TLS made this the
// heaviest file of the build to compile. They run over one Transport here,
// which hands each read and write to whichever layer the connection has.

#include "apps/mac/internal/relay/websocket.h"

#include <openssl/ssl.h>

#include <array>
#include <boost/asio/connect.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <concepts>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "base/url.h"

namespace kuvo::relay {

namespace {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace net = boost::asio;
namespace ssl = boost::asio::ssl;
using tcp = net::ip::tcp;

// One started operation, completed on the I/O thread and awaited elsewhere.
struct Operation {
  std::mutex mu;
  std::condition_variable cv;
  bool done = false;
  beast::error_code ec;
};

using Completion = std::function<void(beast::error_code)>;

base::Error socketError(const beast::error_code& ec) {
  if (ec == websocket::error::closed || ec == net::error::eof ||
      ec == net::error::operation_aborted || ec == net::error::connection_reset) {
    return ErrWebSocketClosed();
  }
  return base::Errorf("relay: websocket: {}", ec.message());
}

// The I/O thread of one connection.
class Runner {
 public:
  Runner() : guard_(net::make_work_guard(io_)), thread_([this] { io_.run(); }) {}
  ~Runner() { Stop(); }

  net::io_context& io() { return io_; }

  void Stop() {
    std::call_once(stopped_, [this] {
      guard_.reset();
      io_.stop();
      thread_.join();
    });
  }

  // Starts `start` on the I/O thread and waits for its completion. When ctx
  // ends first, `abort` runs on the I/O thread (it must make the operation
  // complete) and the result is ctx's error.
  base::Error Await(const base::Context* ctx, std::function<void(Completion)> start,
                    const std::function<void()>& abort) {
    auto op = std::make_shared<Operation>();
    net::post(io_, [op, start = std::move(start)] {
      start([op](beast::error_code ec) {
        std::lock_guard lock(op->mu);
        op->done = true;
        op->ec = ec;
        op->cv.notify_all();
      });
    });
    std::function<bool()> unregister;
    if (ctx) {
      unregister = ctx->AfterDone([op] {
        std::lock_guard lock(op->mu);
        op->cv.notify_all();
      });
    }
    std::unique_lock lock(op->mu);
    op->cv.wait(lock, [&] { return op->done || (ctx && ctx->Done()); });
    if (!op->done) {
      lock.unlock();
      net::post(io_, abort);
      lock.lock();
      op->cv.wait(lock, [&] { return op->done; });
      if (unregister) unregister();
      return ctx->Err();
    }
    if (unregister) unregister();
    if (op->ec) return socketError(op->ec);
    return {};
  }

 private:
  net::io_context io_;
  net::executor_work_guard<net::io_context::executor_type> guard_;
  std::thread thread_;
  std::once_flag stopped_;
};

// A piece of a buffer sequence, kept by value inside the layer's operation.
// Reads and writes may move less than they were offered, so pieces past the
// eighth wait for the next call; Beast's frames have at most four.
template <class Buffer>
struct Pieces {
  std::array<Buffer, 8> items;
  size_t count = 0;

  template <class Sequence>
  explicit Pieces(const Sequence& sequence) {
    for (auto it = net::buffer_sequence_begin(sequence);
         it != net::buffer_sequence_end(sequence) && count < items.size(); ++it) {
      Buffer piece(*it);
      if (piece.size() > 0) items[count++] = piece;
    }
  }

  const Buffer* begin() const { return items.data(); }
  const Buffer* end() const { return items.data() + count; }
};

// A caller's handler behind one type. It keeps the one hint the I/O context
// takes from a handler: whether it continues an operation already running,
// which lets the context queue its completion without taking its lock.
template <class... Results>
class Erased {
 public:
  template <class Handler>
  requires(!std::same_as<std::remove_cvref_t<Handler>, Erased>) explicit Erased(Handler&& handler)
      : continuation_(continues(handler)), fn_(std::forward<Handler>(handler)) {}

  void operator()(Results... results) { fn_(results...); }

  friend bool asio_handler_is_continuation(Erased* erased) { return erased->continuation_; }

 private:
  template <class Handler>
  static bool continues(Handler& handler) {
    using net::asio_handler_is_continuation;
    return asio_handler_is_continuation(std::addressof(handler));
  }

  bool continuation_;
  std::move_only_function<void(Results...)> fn_;
};

using IoDone = Erased<beast::error_code, size_t>;
using TeardownDone = Erased<beast::error_code>;

// The stream under the WebSocket: TCP, or TLS over TCP. Callers' handlers
// reach the layer as one function type, so each layer's operations are
// compiled once whatever Beast's operation above them is. Every handler runs
// on the connection's single I/O thread, so none needs its own executor.
class Transport {
 public:
  using executor_type = beast::tcp_stream::executor_type;

  explicit Transport(net::io_context& io) : plain_(std::make_unique<beast::tcp_stream>(io)) {}
  Transport(net::io_context& io, ssl::context& tls)
      : tls_(std::make_unique<beast::ssl_stream<beast::tcp_stream>>(io, tls)) {}

  executor_type get_executor() { return tcp().get_executor(); }
  beast::tcp_stream& tcp() { return tls_ ? tls_->next_layer() : *plain_; }
  beast::ssl_stream<beast::tcp_stream>* tls() { return tls_.get(); }

  template <class MutableBuffers, class Handler>
  auto async_read_some(const MutableBuffers& buffers, Handler&& handler) {
    return net::async_initiate<Handler, void(beast::error_code, size_t)>(
        [this](auto&& done, const MutableBuffers& into) {
          readSome(Pieces<net::mutable_buffer>(into), IoDone(std::move(done)));
        },
        handler, buffers);
  }

  template <class ConstBuffers, class Handler>
  auto async_write_some(const ConstBuffers& buffers, Handler&& handler) {
    return net::async_initiate<Handler, void(beast::error_code, size_t)>(
        [this](auto&& done, const ConstBuffers& from) {
          writeSome(Pieces<net::const_buffer>(from), IoDone(std::move(done)));
        },
        handler, buffers);
  }

  void readSome(const Pieces<net::mutable_buffer>& into, IoDone done) {
    if (tls_) {
      tls_->async_read_some(into, std::move(done));
    } else {
      plain_->async_read_some(into, std::move(done));
    }
  }

  void writeSome(const Pieces<net::const_buffer>& from, IoDone done) {
    if (tls_) {
      tls_->async_write_some(from, std::move(done));
    } else {
      plain_->async_write_some(from, std::move(done));
    }
  }

  void teardown(beast::role_type role, TeardownDone done) {
    using websocket::async_teardown;
    if (tls_) {
      async_teardown(role, *tls_, std::move(done));
    } else {
      async_teardown(role, *plain_, std::move(done));
    }
  }

 private:
  std::unique_ptr<beast::tcp_stream> plain_;
  std::unique_ptr<beast::ssl_stream<beast::tcp_stream>> tls_;
};

// Beast's hooks for the closing handshake and for a timed-out stream, found
// by argument-dependent lookup.
template <class Handler>
void async_teardown(beast::role_type role, Transport& transport, Handler&& handler) {
  transport.teardown(role, TeardownDone(std::forward<Handler>(handler)));
}

void beast_close_socket(Transport& transport) { transport.tcp().close(); }

// Room for a whole body piece of the tunnel with its framing.
constexpr size_t kWriteBuffer = 80 << 10;

using Stream = websocket::stream<Transport>;

class BeastWebSocket final : public WebSocket {
 public:
  template <class... Args>
  explicit BeastWebSocket(std::unique_ptr<Runner> runner, Args&&... args)
      : runner_(std::move(runner)), ws_(runner_->io(), std::forward<Args>(args)...) {
    // A client masks what it sends through this buffer, one socket write per
    // buffer; Beast's 4 KiB default took sixteen writes for each body piece.
    ws_.write_buffer_bytes(kWriteBuffer);
    ws_.control_callback([this](websocket::frame_type kind, beast::string_view) {
      if (kind != websocket::frame_type::pong) return;
      std::lock_guard lock(pongMu_);
      ++pongs_;
      pongCv_.notify_all();
    });
  }

  ~BeastWebSocket() override {
    Drop();
    runner_->Stop();
  }

  Stream& stream() { return ws_; }
  Runner& runner() { return *runner_; }

  std::function<void()> dropper() {
    return [this] {
      beast::error_code ignored;
      ws_.next_layer().tcp().socket().shutdown(tcp::socket::shutdown_both, ignored);
      ws_.next_layer().tcp().close();
    };
  }

  void SetReadLimit(size_t bytes) override {
    net::post(runner_->io(), [this, bytes] { ws_.read_message_max(bytes); });
  }

  base::Result<Message> Read() override {
    beast::flat_buffer buffer;
    bool text = false;
    base::Error err = runner_->Await(
        nullptr,
        [this, &buffer, &text](Completion done) {
          ws_.async_read(buffer, [this, &text, done](beast::error_code ec, size_t) {
            text = ws_.got_text();
            done(ec);
          });
        },
        dropper());
    if (err) return base::Fail(err);
    Message message{.kind = text ? MessageKind::kText : MessageKind::kBinary,
                    .data = beast::buffers_to_string(buffer.data())};
    return message;
  }

  base::Error Write(const base::Context& ctx, MessageKind kind, std::string_view data) override {
    std::lock_guard lock(writeMu_);
    return runner_->Await(
        &ctx,
        [this, kind, data](Completion done) {
          ws_.binary(kind == MessageKind::kBinary);
          ws_.async_write(net::buffer(data.data(), data.size()),
                          [done](beast::error_code ec, size_t) { done(ec); });
        },
        dropper());
  }

  base::Error Ping(const base::Context& ctx) override {
    uint64_t before = 0;
    {
      std::lock_guard lock(pongMu_);
      before = pongs_;
    }
    {
      std::lock_guard lock(writeMu_);
      base::Error sent = runner_->Await(
          &ctx,
          [this](Completion done) {
            ws_.async_ping({}, [done](beast::error_code ec) { done(ec); });
          },
          dropper());
      if (sent) return sent;
    }
    auto unregister = ctx.AfterDone([this] {
      std::lock_guard lock(pongMu_);
      pongCv_.notify_all();
    });
    std::unique_lock lock(pongMu_);
    pongCv_.wait(lock, [&] { return pongs_ > before || ctx.Done(); });
    const bool answered = pongs_ > before;
    lock.unlock();
    unregister();
    if (answered) return {};
    return ctx.Err();
  }

  void Close(uint16_t code, std::string_view reason) override {
    net::post(runner_->io(), [this, code, reason = std::string(reason)] {
      ws_.async_close(websocket::close_reason(static_cast<websocket::close_code>(code), reason),
                      [](beast::error_code) {});
    });
  }

  void Drop() override { net::post(runner_->io(), dropper()); }

 private:
  std::unique_ptr<Runner> runner_;
  Stream ws_;
  std::mutex writeMu_;  // one write or ping frame at a time
  std::mutex pongMu_;   // guards pongs_
  std::condition_variable pongCv_;
  uint64_t pongs_ = 0;
};

struct Endpoint {
  bool tls = false;
  std::string host;
  std::string port;
  std::string target;
};

base::Result<Endpoint> endpointOf(std::string_view url) {
  base::Result<base::URL> parsed = base::ParseURL(url);
  if (!parsed) return base::Fail(base::Errorf("relay: bad websocket address {}", url));
  if (parsed->Scheme != "ws" && parsed->Scheme != "wss") {
    return base::Fail(base::Errorf("relay: bad websocket address {}", url));
  }
  Endpoint endpoint{.tls = parsed->Scheme == "wss", .host = parsed->Hostname()};
  endpoint.port = parsed->Port().empty() ? (endpoint.tls ? "443" : "80") : parsed->Port();
  endpoint.target = parsed->RawPath.empty() ? parsed->Path : parsed->RawPath;
  if (endpoint.target.empty()) endpoint.target = "/";
  if (parsed->HasQuery) endpoint.target += "?" + parsed->RawQuery;
  if (endpoint.host.empty())
    return base::Fail(base::Errorf("relay: bad websocket address {}", url));
  return endpoint;
}

// The kernel's send buffer of a tunnel socket. Left to itself it grows to
// several MiB, all of it request body read from its source but not yet sent;
// this keeps what an upload has read ahead of the far end small, and is still
// enough to fill a link of 10 MB/s at 100 ms.
constexpr int kSendBuffer = 1 << 20;

// Resolves and connects the TCP layer of `socket`.
base::Error connectTCP(const base::Context& ctx, BeastWebSocket& socket, const Endpoint& endpoint) {
  auto resolver = std::make_shared<tcp::resolver>(socket.runner().io());
  auto results = std::make_shared<tcp::resolver::results_type>();
  base::Error resolved = socket.runner().Await(
      &ctx,
      [resolver, results, endpoint](Completion done) {
        resolver->async_resolve(
            endpoint.host, endpoint.port,
            [results, done](beast::error_code ec, tcp::resolver::results_type r) {
              *results = std::move(r);
              done(ec);
            });
      },
      [resolver] { resolver->cancel(); });
  if (resolved) return resolved;
  base::Error connected = socket.runner().Await(
      &ctx,
      [&socket, results](Completion done) {
        socket.stream().next_layer().tcp().async_connect(
            *results, [done](beast::error_code ec, const tcp::endpoint&) { done(ec); });
      },
      socket.dropper());
  if (connected) return connected;
  beast::error_code ignored;
  tcp::socket& tcpSocket = socket.stream().next_layer().tcp().socket();
  tcpSocket.set_option(net::socket_base::send_buffer_size(kSendBuffer), ignored);
  tcpSocket.set_option(tcp::no_delay(true), ignored);
  return {};
}

base::Error openingHandshake(const base::Context& ctx, BeastWebSocket& socket,
                             const Endpoint& endpoint) {
  // An IPv6 literal keeps its brackets in the header, or its colons would
  // read as the port's.
  const bool literal6 = endpoint.host.find(':') != std::string::npos;
  const std::string hostHeader =
      (literal6 ? "[" + endpoint.host + "]" : endpoint.host) + ":" + endpoint.port;
  return socket.runner().Await(
      &ctx,
      [&socket, hostHeader, target = endpoint.target](Completion done) {
        socket.stream().async_handshake(hostHeader, target,
                                        [done](beast::error_code ec) { done(ec); });
      },
      socket.dropper());
}

ssl::context& tlsContext() {
  static ssl::context* context = [] {
    auto* made = new ssl::context(ssl::context::tls_client);
    made->set_default_verify_paths();
    made->set_verify_mode(ssl::verify_peer);
    return made;
  }();
  return *context;
}

}  // namespace

base::Result<std::unique_ptr<WebSocket>> DialWebSocket(const base::Context& ctx,
                                                       std::string_view url) {
  base::Result<Endpoint> endpoint = endpointOf(url);
  if (!endpoint) return base::Fail(endpoint.error());
  if (!endpoint->tls) {
    auto socket = std::make_unique<BeastWebSocket>(std::make_unique<Runner>());
    if (base::Error err = connectTCP(ctx, *socket, *endpoint)) return base::Fail(err);
    if (base::Error err = openingHandshake(ctx, *socket, *endpoint)) return base::Fail(err);
    return std::unique_ptr<WebSocket>(std::move(socket));
  }
  auto socket = std::make_unique<BeastWebSocket>(std::make_unique<Runner>(), tlsContext());
  if (base::Error err = connectTCP(ctx, *socket, *endpoint)) return base::Fail(err);
  auto& tls = *socket->stream().next_layer().tls();
  if (!SSL_set_tlsext_host_name(tls.native_handle(), endpoint->host.c_str())) {
    return base::Fail(
        base::Errorf("relay: websocket: cannot name the TLS host {}", endpoint->host));
  }
  tls.set_verify_callback(ssl::host_name_verification(endpoint->host));
  base::Error shook = socket->runner().Await(
      &ctx,
      [&tls](Completion done) {
        tls.async_handshake(ssl::stream_base::client, [done](beast::error_code ec) { done(ec); });
      },
      socket->dropper());
  if (shook) return base::Fail(shook);
  if (base::Error err = openingHandshake(ctx, *socket, *endpoint)) return base::Fail(err);
  return std::unique_ptr<WebSocket>(std::move(socket));
}

}  // namespace kuvo::relay
