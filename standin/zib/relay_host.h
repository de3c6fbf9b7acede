#pragma once

// The engine's host side of the relay tunnel. It holds the engine's static
// X25519 key, answers "GET /api/relay" with the relay details, keeps a
// waiting connection at the relay service ("/v1/host", see standin/relay),
// runs the host half of the handshake with each client paired to it, and
// serves every stream through the engine's own request handler (the signed-
// request check included), streaming replies and the event stream back.
//
//   auto host = standin::zib::RelayHost::Start(*engine, {.url = relay->URL(), ...});
//   ... a client dials the relay with (*host)->Details()
//
// Tests read back every inner frame the host received (type, stream, payload
// size), the request body bytes received so far, and can have the bodies of
// one path counted instead of kept (for uploads too large to hold).
//
// Thread contract: thread-safe. Each paired connection is served on a thread
// of its own, each stream's answer on a task of its own; all are joined or
// finished when the host is destroyed, which must happen before the engine
// goes.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/error.h"

namespace standin::zib {

class Engine;

struct RelayHostOptions {
  std::string url;      // the relay service, "ws://127.0.0.1:PORT"
  std::string account;  // relay account id (22 characters of [A-Za-z0-9_-])
  std::string token;    // relay credential
};

// One inner frame as the host received it.
struct RelayFrame {
  uint8_t type = 0;
  uint32_t stream = 0;
  size_t size = 0;  // payload bytes
};

class RelayHost {
 public:
  // Serves "/api/relay" on `engine` (which must outlive the host) and opens
  // the first waiting connection.
  [[nodiscard]] static base::Result<std::unique_ptr<RelayHost>> Start(Engine& engine,
                                                                      RelayHostOptions options);
  ~RelayHost();
  RelayHost(const RelayHost&) = delete;
  RelayHost& operator=(const RelayHost&) = delete;

  // The details "/api/relay" answers, as JSON: "url", "account", "host",
  // "key" (standard base64 of the static public key), "token".
  std::string Details() const;
  std::string PublicKey() const;  // 32 bytes
  std::string HostID() const;

  std::vector<RelayFrame> Frames() const;
  // Waits (in real time, at most `limit`) until a frame of `type` for
  // `stream` has arrived; false when it has not by then.
  bool AwaitFrame(uint8_t type, uint32_t stream, base::Duration limit) const;
  // Request body bytes received (0x11 payloads), on every connection.
  int64_t BodyBytes() const;
  // Requests to `path` (the query aside) are not handed to the engine: their
  // bodies are counted and dropped, and they are answered 200 with
  // {"bytes": N}.
  void Drain(std::string path);

  struct State;

 private:
  explicit RelayHost(std::shared_ptr<State> state);
  std::shared_ptr<State> state_;
};

}  // namespace standin::zib
