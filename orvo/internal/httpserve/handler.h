#pragma once

// The server side of an HTTP exchange as an in-process handler sees it: the
// request, a writer for the response, and the handler that turns one into the
// other. The application's URL schemes answer pages through these, and a
// scheme download fetches through them, so nothing here touches a socket.
//
//   httpserve::Handler hello = [](httpserve::ResponseWriter& w, httpserve::Request&) {
//     w.Header().Set("Content-Type", "text/plain; charset=utf-8");
//     w.Write("hello");
//   };
//
// Thread contract: a handler may be called on any thread, once per request;
// a ResponseWriter is used by the thread that serves its request only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "base/url.h"

namespace base {
class HttpBody;
}  // namespace base

namespace orvo::httpserve {

// Header fields by canonical name, each with its values in order.
class Header {
 public:
  using Map = std::map<std::string, std::vector<std::string>>;

  Header() = default;
  // Takes a map whose keys are canonicalised (values of keys that collide
  // after canonicalisation are joined in map order).
  explicit Header(const Map& fields);

  // The first value, or "" when the field is absent.
  std::string Get(std::string_view name) const;
  bool Has(std::string_view name) const;
  // Every value of `name`; empty when absent.
  const std::vector<std::string>& Values(std::string_view name) const;
  void Set(std::string_view name, std::string value);
  void Add(std::string_view name, std::string value);
  void Del(std::string_view name);

  const Map& fields() const { return fields_; }

 private:
  Map fields_;
};

struct Request {
  // Ends when the client abandons the request.
  base::Context Context;
  std::string Method;
  base::URL URL;
  // The URL as the client gave it.
  std::string RawURL;
  httpserve::Header Header;
  // The body; never null (an empty body when the request has none).
  std::shared_ptr<base::HttpBody> Body;
  // The path and query as a request line carries them: "/a%20b?x=1".
  std::string RequestURI;
  std::string RemoteAddr;
  int64_t ContentLength = 0;
};

// Builds a request the way a server accepts one: the method must be an HTTP
// token and the URL must parse. A null body becomes an empty one.
[[nodiscard]] base::Result<Request> NewRequest(base::Context ctx, std::string_view method,
                                               std::string_view url,
                                               std::shared_ptr<base::HttpBody> body);

class ResponseWriter {
 public:
  virtual ~ResponseWriter() = default;

  // The response header, changed before the first Write or WriteHeader;
  // later changes are not sent.
  virtual httpserve::Header& Header() = 0;
  // Chooses the status; only the first call counts.
  virtual void WriteHeader(int status) = 0;
  // Writes body bytes (choosing 200 when no status was chosen) and returns
  // how many were taken, or the error that stopped the response with it.
  struct Written {
    size_t count = 0;
    base::Error err;
  };
  virtual Written Write(std::string_view bytes) = 0;
  // Pushes buffered bytes out now; writers without a buffer ignore it.
  virtual void Flush() {}
};

using Handler = std::function<void(ResponseWriter&, Request&)>;

// The standard "not found" answer: 404, "404 page not found\n" as plain text.
void NotFound(ResponseWriter& w);

// An answer with an error text: the status and the text with a line end, as
// plain text that browsers must not sniff.
void Error(ResponseWriter& w, std::string_view text, int status);

}  // namespace orvo::httpserve
