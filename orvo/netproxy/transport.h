#pragma once

// The HTTP transport of update traffic: every request's proxy is chosen by
// the selector (proxy.h) just before it is sent, and the request goes through
// a libcurl transport kept for that choice, so connection pools are shared by
// requests that take the same way out.
//
//   base::HttpClient client(netproxy::Transport());
//
// Thread contract: thread-safe.

#include <memory>

#include "base/http.h"
#include "base/http_curl.h"
#include "orvo/netproxy/proxy.h"

namespace orvo::netproxy {

// The process-wide transport, made on first use.
std::shared_ptr<base::HttpTransport> Transport();

// A transport choosing with selector (borrowed; it must outlive the
// transport) and building its libcurl transports from options (whose proxy
// is replaced by each choice): for tests that trust their own authority.
std::shared_ptr<base::HttpTransport> NewTransport(Selector& selector,
                                                  base::CurlTransportOptions options);

}  // namespace orvo::netproxy
