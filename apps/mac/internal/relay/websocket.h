#pragma once

// The WebSocket connection under the relay tunnel: text and binary messages
// with a per-message read limit, pings that wait for their pong, a close with
// a status code and reason, and a drop without a closing handshake. Made by
// Dial over "ws://" or "wss://" (TLS with the system's roots).
//
//   base::Result<std::unique_ptr<relay::WebSocket>> ws = relay::DialWebSocket(ctx, url);
//   (*ws)->Write(ctx, relay::MessageKind::kText, hello);
//   base::Result<relay::Message> reply = (*ws)->Read();
//
// Every wait is bounded by a base::Context the caller gives (a deadline on
// its clock), never by a timer of the socket library: when that context
// ends first, the connection is dropped and the call fails with the
// context's error.
//
// Thread contract: one task reads (Read) while others write, ping, close or
// drop; writes and pings are serialised inside. The connection's network
// work runs on a thread of its own, joined when the object is destroyed.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/context.h"
#include "base/error.h"

namespace kuvo::relay {

enum class MessageKind { kText, kBinary };

struct Message {
  MessageKind kind = MessageKind::kBinary;
  std::string data;
};

// The WebSocket connection ended (closed by the peer, dropped, or broken).
BASE_DEFINE_ERROR(ErrWebSocketClosed, "relay: websocket closed");

class WebSocket {
 public:
  virtual ~WebSocket() = default;

  // Messages longer than this fail Read and end the connection.
  virtual void SetReadLimit(size_t bytes) = 0;
  // The next message, waiting as long as it takes; a failure ends the
  // connection for good. One reader at a time.
  [[nodiscard]] virtual base::Result<Message> Read() = 0;
  // Sends one message; when ctx ends first the connection is dropped.
  [[nodiscard]] virtual base::Error Write(const base::Context& ctx, MessageKind kind,
                                          std::string_view data) = 0;
  // Sends a ping and waits for its pong (seen by the task blocked in Read)
  // until ctx ends, which fails it with ctx's error.
  [[nodiscard]] virtual base::Error Ping(const base::Context& ctx) = 0;
  // Starts the closing handshake with `code` and `reason`; does not wait for
  // the peer's answer.
  virtual void Close(uint16_t code, std::string_view reason) = 0;
  // Ends the connection at once, without a closing handshake. Idempotent.
  virtual void Drop() = 0;
};

// Opens a WebSocket connection to `url` ("ws://host:port/path" or
// "wss://..."), with no subprotocol. ctx bounds resolving, connecting and the
// opening handshake.
[[nodiscard]] base::Result<std::unique_ptr<WebSocket>> DialWebSocket(const base::Context& ctx,
                                                                     std::string_view url);

}  // namespace kuvo::relay
