#pragma once

// The updater's fetch: a GET that only leaves the machine over HTTPS. The
// URL, and every redirect target on the way (at most 10 redirects), must be
// "https", or "http" to a loopback address ("localhost" as written, or an
// IP literal in 127.0.0.0/8 or ::1); anything else is refused before it is
// asked. Requests carry the user agent "orvo-updater", go through the
// proxy-aware transport and have no time limit of their own: the context
// governs them.
//
// Thread contract: thread-safe.

#include <memory>
#include <string>

#include "base/context.h"
#include "base/error.h"
#include "base/http.h"
#include "orvo/internal/update/stream.h"

namespace orvo {

// The body of a 200 reply, or "GET <url>: 404 Not Found" for another
// status, or "refusing to download <url>: updates need HTTPS".
[[nodiscard]] base::Result<std::unique_ptr<update::Stream>> httpGet(const base::Context& ctx,
                                                                    const std::string& url);
// The same through a given transport.
[[nodiscard]] base::Result<std::unique_ptr<update::Stream>> httpGetVia(
    base::HttpTransport& transport, const base::Context& ctx, const std::string& url);

// Whether url may be fetched by the updater (the rule above).
bool updateURLAllowed(const std::string& url);

}  // namespace orvo
