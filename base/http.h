#pragma once

// The program's HTTP client. An HttpClient applies its per-client rules (a time
// limit for the whole exchange, a user agent) and hands each request to an
// HttpTransport, which moves the bytes: the libcurl transport (http_curl.h) over
// the network, or another one put in its place (an encrypted tunnel).
//
//   base::HttpClient client(base::NewCurlTransport(), {.timeout = 30s});
//   base::HttpRequest request;
//   request.url = "http://127.0.0.1:7070/api/me";
//   base::Result<base::HttpResponse> reply = client.Do(ctx, std::move(request));
//   if (!reply) return base::Fail(reply.error());
//   base::Result<std::string> bytes = base::ReadAll(*reply->body, 16 << 20);
//
// A reply arrives as soon as its status and headers have; its body streams
// behind them (http_body.h). Redirects are never followed: a 3xx reply comes
// back as it was sent. The request's context stays in force until the body is
// closed: ending it aborts the exchange at any point, while connecting, while
// waiting for the headers or while the caller reads the body, and the failure
// wraps the context's error (Is(err, ErrCanceled()) holds).
//
// Thread contract: transports and HttpClient::Do are thread-safe; a reply and
// its body belong to one thread at a time.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/clock.h"
#include "base/error.h"
#include "base/http_body.h"
#include "base/http_headers.h"

namespace base {

class Context;

struct HttpRequest {
  std::string method = "GET";
  // An absolute http or https URL.
  std::string url;
  // Sent as given. The framing headers ("Content-Length", "Transfer-Encoding")
  // come from the body and are not taken from here.
  HttpHeaders headers;
  // Null: no body ("POST", "PUT" and "PATCH" then send an empty one).
  std::unique_ptr<HttpBodySource> body;
};

struct HttpResponse {
  int status = 0;
  HttpHeaders headers;
  // From "Content-Length" when it reads as a decimal integer; -1: not given.
  int64_t contentLength = -1;
  // Never null in a reply handed out by a transport. Destroying it closes it.
  std::unique_ptr<HttpBody> body;
};

// What went wrong below HTTP, for callers that react to the kind of fault.
enum class TransportErrorKind {
  kConnect,   // nobody accepted the connection (refused, unreachable)
  kDns,       // the host name did not resolve
  kTls,       // the TLS handshake or the peer's certificate failed
  kTimeout,   // a time limit of the transport ran out
  kProxy,     // the proxy could not be reached or refused the tunnel
  kSend,      // the connection broke while sending the request
  kReceive,   // the connection broke or closed early while receiving the reply
  kProtocol,  // the peer's reply was not well-formed HTTP
  kOther,
};

// The typed payload of transport failures: base::As<TransportError>(err).
struct TransportError {
  TransportErrorKind kind = TransportErrorKind::kOther;
  // The underlying library's own description.
  std::string detail;
};

// The request is malformed: a bad method, URL or header, or a body source
// that did not keep to its announced length. Nothing was sent (or the
// exchange was abandoned as soon as the source misbehaved).
BASE_DEFINE_ERROR(ErrHttpInvalidRequest, "http: invalid request");
// The transport's limit on waiting for the reply headers ran out. Carries a
// TransportError of kind kTimeout.
BASE_DEFINE_ERROR(ErrHttpHeaderTimeout, "http: timed out awaiting reply headers");
// The client's limit on the whole exchange ran out. It wraps
// ErrDeadlineExceeded, so both Is checks hold.
const Error& ErrHttpTimeout();  // "http: request timed out"

// The "Content-Length" of `headers` as a decimal integer; -1 when it is
// absent or not a number.
int64_t ContentLengthOf(const HttpHeaders& headers);

// "GET http://host:port/path": how error texts name a request. The query and
// fragment are left out, and a password becomes "***" ("bob:***@host"), since
// they may carry secrets.
std::string RequestLabel(std::string_view method, std::string_view url);

// Moves one exchange. Implementations never follow redirects.
class HttpTransport {
 public:
  virtual ~HttpTransport() = default;

  // Sends `request` and returns once the reply's status and headers have
  // arrived. `ctx` governs the exchange until the reply body is closed.
  // Failures: ErrHttpInvalidRequest, the context's error wrapped, an error
  // with a TransportError payload, or a failure of the body source (wrapped).
  [[nodiscard]] virtual Result<HttpResponse> RoundTrip(const Context& ctx, HttpRequest request) = 0;
};

struct HttpClientOptions {
  // Limit on the whole exchange, reading the body included; zero: none.
  Duration timeout{0};
  // Sent as "User-Agent" on requests that have none; empty: nothing added.
  std::string userAgent;
  // Runs the timeout; null: the request context's clock. Borrowed: it must
  // outlive the client and every reply the client handed out.
  Clock* clock = nullptr;
};

class HttpClient {
 public:
  // `transport` may be shared with other clients; it must not be null.
  explicit HttpClient(std::shared_ptr<HttpTransport> transport, HttpClientOptions options = {});

  // Runs one exchange through the transport. When the client's timeout ends
  // it first, the failure (of Do or of a later body read) is ErrHttpTimeout.
  [[nodiscard]] Result<HttpResponse> Do(const Context& ctx, HttpRequest request) const;

  const std::shared_ptr<HttpTransport>& transport() const { return transport_; }
  // Replaces the transport for later exchanges; not while Do runs on another
  // thread. Exchanges under way keep the transport they started on.
  void SetTransport(std::shared_ptr<HttpTransport> transport);
  const HttpClientOptions& options() const { return options_; }

 private:
  std::shared_ptr<HttpTransport> transport_;
  HttpClientOptions options_;
};

}  // namespace base
