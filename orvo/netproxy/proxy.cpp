#include "orvo/netproxy/proxy.h"

#include <arpa/inet.h>

#include <charconv>
#include <cstdlib>
#include <cstring>

#include "base/ascii.h"
#include "base/quote.h"
#include "base/url.h"
#include "orvo/netproxy/system.h"

namespace orvo::netproxy {
namespace {

constexpr auto kCacheLife = std::chrono::seconds(5);
constexpr size_t kCacheKeys = 256;

const char* const kEnvNames[] = {"HTTP_PROXY", "http_proxy", "HTTPS_PROXY", "https_proxy",
                                 "ALL_PROXY",  "all_proxy",  "NO_PROXY",    "no_proxy"};

std::string_view trim(std::string_view s) {
  size_t begin = s.find_first_not_of(" \t\r\n");
  if (begin == std::string_view::npos) return {};
  return s.substr(begin, s.find_last_not_of(" \t\r\n") - begin + 1);
}

struct Address {
  int family = 0;
  unsigned char bytes[16] = {};
};

std::optional<Address> parseIP(std::string_view text) {
  std::string s(text);
  Address a;
  if (inet_pton(AF_INET, s.c_str(), a.bytes) == 1) {
    a.family = AF_INET;
    return a;
  }
  if (inet_pton(AF_INET6, s.c_str(), a.bytes) == 1) {
    a.family = AF_INET6;
    return a;
  }
  return std::nullopt;
}

bool loopbackAddress(const Address& a) {
  if (a.family == AF_INET) return a.bytes[0] == 127;
  static const unsigned char kOne[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  static const unsigned char kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
  if (std::memcmp(a.bytes, kOne, 16) == 0) return true;
  return std::memcmp(a.bytes, kMapped, 12) == 0 && a.bytes[12] == 127;
}

// Whether the address lies in the CIDR range text ("10.0.0.0/8").
bool inRange(const Address& a, std::string_view range) {
  size_t slash = range.find('/');
  std::optional<Address> net = parseIP(range.substr(0, slash));
  if (!net || net->family != a.family) return false;
  // A prefix length that is not all digits makes no range: read leniently,
  // "10.0.0.0/x" or "10.0.0.0/" would be /0 and send every address direct.
  const std::string_view length = range.substr(slash + 1);
  if (length.empty() || !base::IsDigit(length.front())) return false;
  int bits = -1;
  const auto [end, failed] = std::from_chars(length.data(), length.data() + length.size(), bits);
  int max_bits = a.family == AF_INET ? 32 : 128;
  if (failed != std::errc() || end != length.data() + length.size() || bits > max_bits)
    return false;
  for (int i = 0; i < bits; ++i) {
    int mask = 0x80 >> (i % 8);
    if ((a.bytes[i / 8] & mask) != (net->bytes[i / 8] & mask)) return false;
  }
  return true;
}

// The conventional NO_PROXY rules: "*" for all; host names match themselves
// and their subdomains ("*.x" and ".x" match subdomains only); addresses and
// ranges match addresses; an entry with a port matches that port only.
bool excluded(std::string_view no_proxy, std::string_view host, std::string_view port) {
  std::string lower_host = base::ToLowerASCII(host);
  std::optional<Address> ip = parseIP(lower_host);
  while (!no_proxy.empty()) {
    size_t comma = no_proxy.find(',');
    std::string entry = base::ToLowerASCII(trim(no_proxy.substr(0, comma)));
    no_proxy = comma == std::string_view::npos ? std::string_view() : no_proxy.substr(comma + 1);
    if (entry.empty()) continue;
    if (entry == "*") return true;
    if (entry.find('/') != std::string::npos) {
      if (ip && inRange(*ip, entry)) return true;
      continue;
    }
    if (std::optional<Address> literal = parseIP(entry)) {
      if (ip && literal->family == ip->family && std::memcmp(literal->bytes, ip->bytes, 16) == 0)
        return true;
      continue;
    }
    std::string entry_port;
    // "host:port" and "[v6 address]:port"; the colons inside brackets are
    // the address's own.
    size_t bracket = entry.find(']');
    if (size_t colon = entry.rfind(':');
        colon != std::string::npos &&
        (bracket == std::string::npos || (entry.starts_with('[') && colon == bracket + 1))) {
      entry_port = entry.substr(colon + 1);
      entry.resize(colon);
    }
    if (entry.starts_with('[') && entry.ends_with(']')) entry = entry.substr(1, entry.size() - 2);
    if (!entry_port.empty() && entry_port != port) continue;
    if (entry.starts_with("*.")) entry.erase(0, 1);
    if (entry.starts_with('.')) {
      if (lower_host.ends_with(entry)) return true;
      continue;
    }
    if (lower_host == entry || lower_host.ends_with("." + entry)) return true;
  }
  return false;
}

// A proxy value from the environment as a URL; one without a scheme means an
// http proxy. One that names its scheme is taken as it is: "http://" in front
// of it would only make "http://http://…", a proxy on the host "http".
base::Result<std::string> environmentProxy(std::string_view value) {
  base::Result<base::URL> u = base::ParseURL(value);
  if ((!u || u->Scheme.empty() || u->Host.empty()) && value.find("://") == std::string_view::npos) {
    std::string with_scheme = "http://" + std::string(value);
    if (base::ParseURL(with_scheme)) return with_scheme;
  }
  if (!u) {
    // The failure is shown in the update check's error and passed on to
    // callers: user information, a password often, is not repeated there,
    // nor the parser's reason, which quotes the value again, pieces included.
    const size_t at = value.rfind('@');
    if (at == std::string_view::npos) {
      return base::Fail(
          base::Errorf("invalid proxy address {}: {}", base::Quote(value), u.error().Message()));
    }
    const size_t scheme = value.find("://");
    const size_t from = scheme != std::string_view::npos && scheme < at ? scheme + 3 : 0;
    const std::string shown =
        std::string(value.substr(0, from)) + "\u2026@" + std::string(value.substr(at + 1));
    return base::Fail(base::Errorf("invalid proxy address {}", base::Quote(shown)));
  }
  return std::string(value);
}

}  // namespace

bool IsLoopback(std::string_view host) {
  std::string lower = base::ToLowerASCII(host);
  if (lower == "localhost" || lower.ends_with(".localhost")) return true;
  std::optional<Address> a = parseIP(lower);
  return a && loopbackAddress(*a);
}

std::optional<std::string> ProxyURL(std::string_view text) {
  base::Result<base::URL> u = base::ParseURL(trim(text));
  if (!u || u->Hostname().empty()) return std::nullopt;
  std::string scheme = u->Scheme;
  if (scheme == "socks") scheme = "socks5";
  if (scheme != "http" && scheme != "https" && scheme != "socks5" && scheme != "socks5h")
    return std::nullopt;
  std::string out = scheme + "://";
  if (u->HasUser) out += u->User + "@";
  return out + u->Host;
}

std::optional<std::string> FirstSupported(const std::vector<std::string>& texts) {
  for (const std::string& text : texts) {
    std::string lower = base::ToLowerASCII(trim(text));
    if (lower == "direct://" || lower == "direct") return std::nullopt;
    if (std::optional<std::string> proxy = ProxyURL(text)) return proxy;
  }
  return std::nullopt;
}

Selector::Selector(EnvLookup env, SystemLookup system, base::Clock& clock)
    : env_(std::move(env)), system_(std::move(system)), clock_(clock) {}

base::Result<std::optional<std::string>> Selector::Choose(std::string_view url) {
  base::Result<base::URL> u = base::ParseURL(url);
  if (!u) return base::Fail(u.error());
  std::string host = u->Hostname();
  if (IsLoopback(host)) return std::optional<std::string>();
  for (const char* name : kEnvNames) {
    if (!env_(name).empty()) return fromEnvironment(u->Scheme, host, u->Port());
  }
  return cached(u->Scheme, u->Host);
}

base::Result<std::optional<std::string>> Selector::fromEnvironment(std::string_view scheme,
                                                                   std::string_view host,
                                                                   std::string_view port) {
  auto either = [this](const char* upper, const char* lower) {
    std::string value = env_(upper);
    return value.empty() ? env_(lower) : value;
  };
  std::string value;
  if (scheme == "https") value = either("HTTPS_PROXY", "https_proxy");
  if (scheme == "http") value = either("HTTP_PROXY", "http_proxy");
  // A NO_PROXY entry with a port names the port the request goes to, which
  // is the scheme's own when the URL has none.
  std::string_view to_port = port.empty() ? (scheme == "https" ? "443" : "80") : port;
  if (value.empty() || excluded(either("NO_PROXY", "no_proxy"), host, to_port))
    return std::optional<std::string>();
  base::Result<std::string> proxy = environmentProxy(value);
  if (!proxy) return base::Fail(proxy.error());
  return std::optional<std::string>(std::move(*proxy));
}

std::optional<std::string> Selector::cached(const std::string& scheme, const std::string& host) {
  std::string key = scheme + "://" + host;
  {
    std::lock_guard lock(mu_);
    auto it = cache_.find(key);
    if (it != cache_.end() && clock_.Now() < it->second.until) return it->second.proxy;
  }
  std::optional<std::string> answer = FirstSupported(system_(key + "/"));
  std::lock_guard lock(mu_);
  if (cache_.size() >= kCacheKeys) cache_.clear();
  cache_[key] = CacheEntry{answer, clock_.Now() + kCacheLife};
  return answer;
}

size_t Selector::CachedKeys() {
  std::lock_guard lock(mu_);
  return cache_.size();
}

Selector& ProcessSelector() {
  static Selector* selector = new Selector(
      [](const char* name) {
        const char* value = std::getenv(name);
        return std::string(value != nullptr ? value : "");
      },
      SystemProxies, base::RealClock());
  return *selector;
}

base::Result<std::optional<std::string>> Proxy(std::string_view url) {
  return ProcessSelector().Choose(url);
}

}  // namespace orvo::netproxy
