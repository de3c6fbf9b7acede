/*
 * Answers whether a cookie goes with a URL: the URL is parsed, then domain, path and scheme are
 * tested in turn, and the first test that fails refuses the cookie.
 */
#include "orvo/internal/platform/cookie.h"

#include <arpa/inet.h>

#include <string>

#include "base/ascii.h"
#include "base/url.h"

namespace orvo::platform {

namespace {

bool isIPAddress(const std::string& host) {
  unsigned char buffer[16];
  return inet_pton(AF_INET, host.c_str(), buffer) == 1 ||
         inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

// Both arguments must already be lower case, since the comparison is exact.
bool domainMatches(const std::string& host, const std::string& domain) {
  if (!domain.starts_with('.')) return host == domain;
  std::string_view d = std::string_view(domain).substr(1);
  if (host == d) return true;
  return host.size() > d.size() + 1 && host.ends_with(d) &&
         host[host.size() - d.size() - 1] == '.' && !isIPAddress(host);
}

bool pathMatches(std::string_view requestPath, std::string_view cookiePath) {
  if (requestPath == cookiePath) return true;
  if (!requestPath.starts_with(cookiePath)) return false;
  // The request path is longer than the cookie path here, so the index is in range.
  return cookiePath.ends_with('/') || requestPath[cookiePath.size()] == '/';
}

}  // namespace

bool CookieMatchesURL(const Cookie& cookie, std::string_view url) {
  base::Result<base::URL> u = base::ParseURL(url);
  if (!u) return false;
  if (!domainMatches(base::ToLowerASCII(u->Hostname()), base::ToLowerASCII(cookie.Domain)))
    return false;
  std::string_view requestPath = u->RawPath;
  if (!requestPath.starts_with('/')) requestPath = "/";
  std::string_view cookiePath = cookie.Path.empty() ? "/" : std::string_view(cookie.Path);
  if (!pathMatches(requestPath, cookiePath)) return false;
  // ParseURL lower-cases the scheme, so "HTTPS" counts.
  return !cookie.Secure || u->Scheme == "https";
}

}  // namespace orvo::platform
