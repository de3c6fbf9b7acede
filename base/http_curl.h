#pragma once

// The HttpTransport over the network, built on libcurl. Connections are pooled
// and reused between exchanges; proxies come from the environment the way
// libcurl reads it (http_proxy, https_proxy, all_proxy, no_proxy), except that
// loopback hosts are always reached directly; TLS peers are checked against
// the system's trusted roots. Redirects are never followed.
//
//   std::shared_ptr<base::HttpTransport> uploads =
//       base::NewCurlTransport({.replyHeaderTimeout = 60s});
//
// Each transport owns one I/O thread that drives all its exchanges. A reply
// body is held up to `bufferSize` bytes ahead of its reader; beyond that the
// connection is paused until the reader catches up, so a slow reader never
// makes the transport buffer a whole stream.
//
// Thread contract: thread-safe. The transport may be dropped while replies it
// handed out are still being read; they keep what they need alive.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/clock.h"
#include "base/http.h"

namespace base {

// What a transport's I/O thread did, counted for tests and benchmarks that
// check how a large reply is moved (not how fast). Each count only grows.
struct CurlTransportCounts {
  // Times the I/O thread waited for its sockets or a command.
  std::atomic<int64_t> waits{0};
  // Times a reader was woken because reply bytes arrived.
  std::atomic<int64_t> deliveries{0};
};

struct CurlTransportOptions {
  // Limit from the end of sending the request (its body included) to the
  // arrival of the reply headers; zero: none. Running out fails the exchange
  // with ErrHttpHeaderTimeout.
  Duration replyHeaderTimeout{0};
  // Limit on connecting, the TLS handshake included; zero: libcurl's own
  // (300 s). Running out fails the exchange with a TransportError of kind
  // kTimeout.
  Duration connectTimeout{0};
  // Runs replyHeaderTimeout; null: RealClock(). Borrowed: it must outlive the
  // transport and its replies.
  Clock* clock = nullptr;
  // Reply bytes held per exchange before the connection is paused; libcurl
  // receives up to half of it per read from the connection.
  size_t bufferSize = 256 * 1024;
  // The proxy for every exchange ("http://host:port", "socks5://host"; ""
  // for a direct connection), replacing the environment's; nullopt: read the
  // environment. A caller that chooses per request keeps one transport per
  // choice. Loopback hosts are reached directly either way.
  std::optional<std::string> proxy;
  // A file of PEM certificates trusted besides the system's roots (a test's
  // own authority); empty: the system's roots only.
  std::string extraCAFile;
  // Where the I/O thread counts its work; null: not counted. Borrowed: it must
  // outlive the transport and its replies.
  CurlTransportCounts* counts = nullptr;
};

std::shared_ptr<HttpTransport> NewCurlTransport(CurlTransportOptions options = {});

}  // namespace base
