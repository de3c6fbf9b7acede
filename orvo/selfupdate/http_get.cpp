/*
 * Fetches a URL by following redirects itself, one round trip at a time, so that each target
 * passes updateURLAllowed before it is asked. A reply that isn't the final one has its body closed
 * here; the body of a 200 reply moves into a stream that the caller then owns.
 */
#include "orvo/selfupdate/http_get.h"

#include <arpa/inet.h>

#include <cstring>

#include "base/filepath.h"
#include "base/http_status.h"
#include "base/url.h"
#include "orvo/netproxy/transport.h"

namespace orvo {
namespace {

constexpr int kMaxRedirects = 10;

// Judges the text alone, with no name lookup, so another name that resolves to loopback is not
// accepted. An IPv6 host must come without brackets, which inet_pton doesn't parse.
bool loopbackLiteral(const std::string& host) {
  if (host == "localhost") return true;
  unsigned char bytes[16] = {};
  if (inet_pton(AF_INET, host.c_str(), bytes) == 1) return bytes[0] == 127;
  if (inet_pton(AF_INET6, host.c_str(), bytes) != 1) return false;
  static const unsigned char kOne[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  static const unsigned char kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
  return std::memcmp(bytes, kOne, 16) == 0 ||
         (std::memcmp(bytes, kMapped, 12) == 0 && bytes[12] == 127);
}

base::Error refused(const std::string& url) {
  return base::Errorf("refusing to download {}: updates need HTTPS", url);
}

// The absolute URL a Location header names, taken against the URL asked.
std::string resolve(const std::string& base_url, const std::string& location) {
  base::Result<base::URL> target = base::ParseURL(location);
  if (target && !target->Scheme.empty()) return location;
  base::Result<base::URL> from = base::ParseURL(base_url);
  if (!from) return location;
  // Tested before the single slash, which would match as well and wrongly keep the old host.
  if (location.starts_with("//")) return from->Scheme + ":" + location;
  std::string origin = from->Scheme + "://" + (from->HasUser ? from->User + "@" : "") + from->Host;
  if (location.starts_with('/')) return origin + location;
  // Keeps the path up to its last slash: "/a/b" with location "c" gives "/a/c". Without a slash,
  // npos + 1 wraps to 0 and the empty result becomes "/".
  std::string dir = from->RawPath.substr(0, from->RawPath.rfind('/') + 1);
  if (dir.empty()) dir = "/";
  return origin + dir + location;
}

// Reply bodies are streams already.
class BodyStream final : public update::Stream {
 public:
  explicit BodyStream(std::unique_ptr<base::HttpBody> body) : body_(std::move(body)) {}
  base::Result<size_t> Read(std::span<char> buffer) override { return body_->Read(buffer); }
  void Close() override { body_->Close(); }

 private:
  std::unique_ptr<base::HttpBody> body_;
};

}  // namespace

bool updateURLAllowed(const std::string& url) {
  base::Result<base::URL> u = base::ParseURL(url);
  if (!u) return false;
  if (u->Scheme == "https") return true;
  return u->Scheme == "http" && loopbackLiteral(u->Hostname());
}

base::Result<std::unique_ptr<update::Stream>> httpGetVia(base::HttpTransport& transport,
                                                         const base::Context& ctx,
                                                         const std::string& url) {
  // A malformed URL gets its parse error here; the check in the loop would report it as a refusal
  // instead.
  if (base::Result<base::URL> parsed = base::ParseURL(url); !parsed)
    return base::Fail(parsed.error());
  std::string current = url;
  for (int redirects = 0;; ++redirects) {
    if (!updateURLAllowed(current)) return base::Fail(refused(current));
    base::HttpRequest request;
    request.url = current;
    request.headers.Set("User-Agent", "orvo-updater");
    base::Result<base::HttpResponse> reply = transport.RoundTrip(ctx, std::move(request));
    // Names the address being asked, which after a redirect differs from url; the errors below
    // name the URL first given.
    if (!reply) return base::Fail(base::Wrap(reply.error(), fmt::format("GET {}", current)));
    int status = reply->status;
    bool redirect =
        status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
    std::string location(reply->headers.Get("Location"));
    // A redirect status without a Location falls through and fails as a status other than 200.
    if (redirect && !location.empty()) {
      reply->body->Close();
      // The tenth redirect arrives with redirects at 9 and is followed, as 10 > 10 is false; the
      // eleventh arrives with 10 and ends the fetch.
      if (redirects + 1 > kMaxRedirects) {
        return base::Fail(base::Errorf("GET {}: stopped after {} redirects", url, kMaxRedirects));
      }
      current = resolve(current, location);
      continue;
    }
    if (status != 200) {
      reply->body->Close();
      return base::Fail(base::Errorf("GET {}: {}", url, base::StatusLine(status)));
    }
    return std::unique_ptr<update::Stream>(std::make_unique<BodyStream>(std::move(reply->body)));
  }
}

base::Result<std::unique_ptr<update::Stream>> httpGet(const base::Context& ctx,
                                                      const std::string& url) {
  return httpGetVia(*netproxy::Transport(), ctx, url);
}

}  // namespace orvo
