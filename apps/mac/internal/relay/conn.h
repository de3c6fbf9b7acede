#pragma once

// Conn is one open relay tunnel: a WebSocket connection to the relay service,
// introduced to it with the account's credentials, keyed end to end with the
// engine's host side (handshake.h), carrying any number of HTTP exchanges as
// numbered streams at once. A reader task routes the host's frames to their
// streams and a ping task keeps the tunnel alive; the first failure of
// either (or of a write, or Close) ends the tunnel and fails every stream.
//
//   base::Result<std::shared_ptr<relay::Conn>> conn = relay::Dial(ctx, config, {});
//   base::Result<base::HttpResponse> reply = (*conn)->RoundTrip(ctx, std::move(request));
//
// A request body is sent as it is read, in pieces of at most 64 KiB, so an
// upload of any size never sits in memory whole; the reply body streams too,
// at most 256 KiB of it held for its reader (body_queue.h): a reader slower
// than the engine slows the tunnel's reading.
//
// Thread contract: thread-safe. Locks: sendMu (sealing and writing one frame)
// is taken before mu (the stream table, the stream counter, the ending
// failure); neither is held while failing streams, and mu is never held
// while writing.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "apps/mac/internal/relay/handshake.h"
#include "apps/mac/internal/relay/websocket.h"
#include "base/clock.h"
#include "base/context.h"
#include "base/error.h"
#include "base/http.h"

namespace kuvo::relay {

BASE_DEFINE_ERROR(ErrRelayClosed, "relay: relay connection closed");

// The relay service refused the client's hello; its text is
// "relay: relay refused: " and the code.
struct RelayError {
  std::string Code;
};

// What a tunnel needs to reach the engine.
struct Config {
  std::string URL;      // the relay service's WebSocket base address
  std::string Account;  // relay account id
  std::string Token;    // relay credential
  std::string Host;     // host id of HostKey
  std::string HostKey;  // the engine host's static X25519 public key, 32 bytes
};

// Opens WebSocket connections; the default is DialWebSocket.
using Dialer = std::function<base::Result<std::unique_ptr<WebSocket>>(const base::Context& ctx,
                                                                      std::string_view url)>;

struct ConnOptions {
  Dialer HTTP;                   // empty: DialWebSocket
  base::Clock* Clock = nullptr;  // pings and write limits; null: RealClock()
};

class Conn : public std::enable_shared_from_this<Conn> {
 public:
  ~Conn();
  Conn(const Conn&) = delete;
  Conn& operator=(const Conn&) = delete;

  // Runs one exchange as a new stream. ErrRelayClosed when the tunnel has
  // ended before the stream could start; the tunnel's failure, a host error
  // ("relay: host error ..."), "relay: bad response head", a failure of the
  // body source, or ctx's error (after a cancel frame) otherwise. The reply's
  // body streams until the host's end frame; closing it early cancels the
  // stream.
  [[nodiscard]] base::Result<base::HttpResponse> RoundTrip(const base::Context& ctx,
                                                           base::HttpRequest request);
  // Like RoundTrip, for a request whose body (null: none) the caller keeps.
  [[nodiscard]] base::Result<base::HttpResponse> RoundTripWith(const base::Context& ctx,
                                                               const base::HttpRequest& request,
                                                               base::HttpBodySource* body);
  // Ends the tunnel with ErrRelayClosed and closes the WebSocket with 1000.
  void Close();
  // Done once the tunnel has ended; Err() is then null (the failure is Failure).
  const base::Context& Done() const { return done_; }
  // The failure that ended the tunnel; null while it is open.
  base::Error Failure() const;

 private:
  struct Stream;
  friend base::Result<std::shared_ptr<Conn>> Dial(const base::Context&, const Config&, ConnOptions);
  Conn(std::shared_ptr<WebSocket> ws, Session session, base::Clock& clock);

  void start();
  void readLoop();
  void pingLoop();
  void route(uint8_t type, uint32_t id, std::string_view payload);
  [[nodiscard]] base::Error send(uint8_t type, uint32_t id, std::string_view payload);
  void shutdown(base::Error failure);
  void fail(const std::shared_ptr<Stream>& stream, const base::Error& failure);
  void forget(uint32_t id);
  void cancel(uint32_t id);
  // Ends a stream whose request gave up before a reply was handed out.
  void abandon(Stream& stream, uint32_t id, const base::Error& failure);
  std::shared_ptr<Stream> lookup(uint32_t id);

  std::shared_ptr<WebSocket> ws_;
  base::Clock& clock_;
  base::Context done_;
  base::CancelFunc signalDone_;

  std::mutex sendMu_;  // taken before mu_; held while sealing and writing
  Session s_;          // sealed under sendMu_, opened by the reader task only

  // Messages the reader task has read, and whether a full reply queue holds
  // it now: the pinger's evidence of a live tunnel besides the pong.
  std::atomic<uint64_t> messages_ = 0;
  std::atomic<bool> held_ = false;

  mutable std::mutex mu_;  // guards the three below
  std::map<uint32_t, std::shared_ptr<Stream>> streams_;
  uint32_t next_ = 0;
  base::Error err_;
};

// Opens a tunnel: the WebSocket connection to URL (one trailing "/" removed)
// + "/v1/client", the hello to the relay, the handshake with the host. ctx
// bounds all of it. Failures: RelayError (refused, or "invalid" for an answer
// that is not a JSON text message), ErrHandshake, the WebSocket's, or ctx's.
[[nodiscard]] base::Result<std::shared_ptr<Conn>> Dial(const base::Context& ctx,
                                                       const Config& config, ConnOptions options);

}  // namespace kuvo::relay
