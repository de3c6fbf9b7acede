#pragma once

// Choosing the proxy for each outgoing request the way a Mac user expects:
// loopback hosts always go direct; when any proxy environment variable is set
// the environment alone decides; otherwise the system's proxy settings
// decide (asked through CFNetwork, PAC files and scripts included), cached
// for 5 s per scheme and host. Whenever the system cannot answer, the request
// goes direct; only a malformed environment value fails a request.
//
//   base::Result<std::optional<std::string>> proxy = netproxy::Proxy(url);
//
// Thread contract: thread-safe. The cache has its own lock, never held while
// the system is asked.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "base/error.h"

namespace orvo::netproxy {

// The proxy URL for a request to url ("http://host:port", "socks5://h:1080"),
// nullopt for a direct connection, or the environment's error.
[[nodiscard]] base::Result<std::optional<std::string>> Proxy(std::string_view url);

// Whether host (without port or brackets) is this machine: "localhost",
// a name ending ".localhost", or an address in 127.0.0.0/8 or ::1 (also the
// IPv4-mapped form), compared without regard to letter case.
bool IsLoopback(std::string_view host);

// The system's proxy texts for a target URL, in the system's order
// ("direct://", "http://h:3128", ...); empty when it has no answer.
using SystemLookup = std::function<std::vector<std::string>(const std::string& target)>;
// Reads one environment variable; empty when unset.
using EnvLookup = std::function<std::string(const char* name)>;

// The first supported proxy of texts: nullopt at a direct entry ("direct://"
// or "direct", any case) or when none is supported.
std::optional<std::string> FirstSupported(const std::vector<std::string>& texts);
// A text as a proxy URL keeping scheme, user information and host:port;
// nullopt unless its scheme is http, https, socks5, socks5h or socks (which
// becomes socks5) and it names a host.
std::optional<std::string> ProxyURL(std::string_view text);

// The chooser behind Proxy, with its environment, system and clock given.
class Selector {
 public:
  // The clock is borrowed and must outlive the selector.
  Selector(EnvLookup env, SystemLookup system, base::Clock& clock);

  [[nodiscard]] base::Result<std::optional<std::string>> Choose(std::string_view url);
  // How many keys the cache holds (expired ones included).
  size_t CachedKeys();

 private:
  struct CacheEntry {
    std::optional<std::string> proxy;
    base::TimePoint until;
  };
  std::optional<std::string> cached(const std::string& scheme, const std::string& host);
  base::Result<std::optional<std::string>> fromEnvironment(std::string_view scheme,
                                                           std::string_view host,
                                                           std::string_view port);

  EnvLookup env_;
  SystemLookup system_;
  base::Clock& clock_;
  std::mutex mu_;  // guards cache_; nothing else is locked with it
  std::map<std::string, CacheEntry> cache_;
};

// The process's selector: its real environment, CFNetwork and clock.
Selector& ProcessSelector();

}  // namespace orvo::netproxy
