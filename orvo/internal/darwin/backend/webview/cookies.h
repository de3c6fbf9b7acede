#pragma once

// Cookies of website data stores: list, set, delete and clear through
// WebKit's cookie store. A store that is none or not one of this backend's
// stands for WebKit's default store.
//
// Thread contract: main thread; each completion runs on the main thread once
// WebKit has answered, or at once for an early failure.

#include <functional>
#include <string>
#include <vector>

#include "base/error.h"
#include "orvo/internal/darwin/forward.h"
#include "orvo/internal/platform/app_controller.h"
#include "orvo/internal/platform/app_records.h"

namespace orvo::darwin::backend {

// The cookies that apply to the address (all of them for an empty address).
void listCookies(platform::DataStore* store, const std::string& address,
                 std::function<void(std::vector<platform::Cookie>, base::Error)> done);
// Stores the cookie; a request must carry the domain in lower case and the
// same-site policy as "lax", "strict" or "none", the forms reading gives back.
void setCookie(platform::DataStore* store, const platform::Cookie& cookie,
               std::function<void(base::Error)> done);
// Deletes the one cookie of the key; nothing to delete succeeds.
void deleteCookie(platform::DataStore* store, const platform::CookieKey& key,
                  std::function<void(base::Error)> done);
void clearCookies(platform::DataStore* store, std::function<void(base::Error)> done);

// A native cookie as the framework's record.
platform::Cookie readCookie(Id cookie);
// The Set-Cookie text WebKit parses for a cookie, under a fixed name and
// value so that the cookie's own never meet header parsing.
std::string setCookieHeader(const platform::Cookie& cookie);

}  // namespace orvo::darwin::backend
