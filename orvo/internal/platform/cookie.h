#pragma once

// Which cookies a URL gets: the domain, path and secure rules of RFC 6265,
// shared by every backend that filters a cookie listing by URL. Expiry is the
// cookie store's business and is not looked at here.
//
// Thread contract: pure function.

#include <string_view>

#include "orvo/internal/platform/app_records.h"

namespace orvo::platform {

// Whether the cookie applies to the URL; false for a URL that does not parse.
bool CookieMatchesURL(const Cookie& cookie, std::string_view url);

}  // namespace orvo::platform
