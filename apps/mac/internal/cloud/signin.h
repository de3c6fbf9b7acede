#pragma once

// Reading the link with which the browser hands an OAuth sign-in back to the
// application ("kuvo://login?r=..." or "kuvo:login?error=..."). The flows
// themselves are methods of Client (client.h).
//
// Thread contract: pure functions.

#include <string>
#include <string_view>

#include "base/error.h"

namespace kuvo::cloud {

// The sign-in result of the link. "cloud: not a sign-in link" for a link of
// another scheme, host or error; "cloud: the sign-in link has no result"
// without one; the refusal {400, code} for the errors "flow-gone" and
// "provider".
[[nodiscard]] base::Result<std::string> OAuthResult(std::string_view link);

}  // namespace kuvo::cloud
