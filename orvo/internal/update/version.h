#pragma once

// The order of release versions, which decides whether a manifest offers
// something newer than the running application and which release tag a feed
// resolves to.
//
// A version is an optional lower-case "v", dot-separated main fields, an
// optional pre-release part after the first "-" and an optional build part
// after the first "+", which never counts. Fields compare as numbers when both
// are signed 64-bit decimal integers and as bytes otherwise; a missing field
// ranks below any present one (1.2 < 1.2.0), a field with letters above any
// number (V1.2 > 2.0), and a release above its pre-releases.
//
// Thread contract: pure functions, safe anywhere.

#include <string_view>

namespace orvo::update {

// -1 when a is older than b, 0 when they rank equal, +1 when a is newer.
int Compare(std::string_view a, std::string_view b);

}  // namespace orvo::update
