/*
 * Sends a request through the libcurl transport kept for the proxy that the selector picks for its
 * URL. A transport is built the first time its proxy is chosen and reused from then on; a failed
 * choice fails the request before anything is sent.
 */
#include "orvo/netproxy/transport.h"

#include <map>
#include <mutex>
#include <string>

namespace orvo::netproxy {
namespace {

class ProxyTransport final : public base::HttpTransport {
 public:
  ProxyTransport(Selector& selector, base::CurlTransportOptions options)
      : selector_(selector), options_(std::move(options)) {}

  base::Result<base::HttpResponse> RoundTrip(const base::Context& ctx,
                                             base::HttpRequest request) override {
    base::Result<std::optional<std::string>> proxy = selector_.Choose(request.url);
    if (!proxy) return base::Fail(proxy.error());
    // A direct choice has no value and shares the one transport under the key "". The lock is
    // released when transportFor returns, so a slow request does not hold up others.
    return transportFor(proxy->value_or(""))->RoundTrip(ctx, std::move(request));
  }

 private:
  std::shared_ptr<base::HttpTransport> transportFor(const std::string& proxy) {
    std::lock_guard lock(mu_);
    // The lookup inserts an empty slot for a new proxy; filling it under the same lock keeps two
    // requests from building two transports.
    std::shared_ptr<base::HttpTransport>& slot = by_proxy_[proxy];
    if (!slot) {
      base::CurlTransportOptions options = options_;
      options.proxy = proxy;
      slot = base::NewCurlTransport(options);
    }
    return slot;
  }

  Selector& selector_;
  const base::CurlTransportOptions options_;
  std::mutex mu_;  // guards by_proxy_
  std::map<std::string, std::shared_ptr<base::HttpTransport>> by_proxy_;
};

}  // namespace

std::shared_ptr<base::HttpTransport> NewTransport(Selector& selector,
                                                  base::CurlTransportOptions options) {
  return std::make_shared<ProxyTransport>(selector, std::move(options));
}

std::shared_ptr<base::HttpTransport> Transport() {
  // Never deleted, so no destructor runs at exit while another thread may still be sending.
  static auto* shared =
      new std::shared_ptr<base::HttpTransport>(NewTransport(ProcessSelector(), {}));
  return *shared;
}

}  // namespace orvo::netproxy
