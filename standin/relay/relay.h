#pragma once

// The stand-in relay service: a loopback WebSocket server that pairs each
// client ("/v1/client") with a waiting connection of the engine's host side
// ("/v1/host") for the same account and host id, and then forwards binary
// messages between the two without reading them.
//
// The client's opening exchange is the product's: a text hello {"account",
// "host", "t": "hello", "token", "v": 1} answered by {"t": "ready"} or
// {"t": "refused", "code": ...}. The host side's is this stand-in's own: it
// sends {"t": "host", "account", "host", "token"}, is told {"t": "ready"},
// and waits; when a client is paired with it, it is told {"t": "client"} and
// the binary traffic begins (a host keeps dialling a fresh waiting
// connection for the next client).
//
// Tests can refuse the next hello with a code, drop every client connection,
// stop answering a client's pings, see which paths clients dialled, and ask
// whether any forwarded message held given bytes (the relay must only ever
// see ciphertext).
//
//   auto relay = standin::relay::Relay::Start({});
//   (*relay)->AddAccount("acct...", "token...");
//   ... a host dials (*relay)->URL() + "/v1/host", a client (*relay)->URL() + "/v1/client"
//
// Thread contract: thread-safe. All network work runs on one thread of the
// relay's own; it stops when the relay is destroyed.

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace standin::relay {

struct RelayOptions {
  // Loopback only: "127.0.0.1" or "localhost".
  std::string host = "127.0.0.1";
  int port = 0;  // 0: any free port
  // How long a client waits for its host to connect before "host-offline".
  std::chrono::milliseconds hostWait{5000};
  // PEM files of a certificate and its key: when both are given the relay is
  // also served over TLS (TlsURL), on a port of its own, to the same service.
  std::string tlsCertFile;
  std::string tlsKeyFile;
};

class Relay {
 public:
  [[nodiscard]] static base::Result<std::unique_ptr<Relay>> Start(RelayOptions options);
  ~Relay();
  Relay(const Relay&) = delete;
  Relay& operator=(const Relay&) = delete;

  // "ws://127.0.0.1:PORT".
  std::string URL() const;
  // "wss://127.0.0.1:PORT" when served over TLS too, else empty.
  std::string TlsURL() const;

  // Lets clients and hosts of `account` in when they show `token`.
  void AddAccount(std::string account, std::string token);

  // The next client hello is refused with `code`.
  void RefuseNext(std::string code);
  // Ends every client connection at once, without a closing handshake.
  void DropClients();
  // Stops reading from every client connection open now, so their pings go
  // unanswered (and frames go nowhere either way); the connections stay open
  // until the relay stops.
  void StallClients();
  // The request paths of every connection other than a host's, in order.
  std::vector<std::string> ClientPaths() const;
  // Client hellos answered "ready" so far.
  size_t Paired() const;
  // Forwarded binary messages are searched for `needle` from now on.
  void Watch(std::string needle);
  // True when a forwarded message held the watched bytes.
  bool SawWatched() const;
  // Binary messages forwarded so far, both ways.
  size_t Forwarded() const;

  struct State;

 private:
  explicit Relay(std::shared_ptr<State> state);
  std::shared_ptr<State> state_;
};

}  // namespace standin::relay
