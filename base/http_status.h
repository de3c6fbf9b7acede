#pragma once

// The standard reason phrases of HTTP status codes, for messages that name a
// reply the way its status line reads ("404 Not Found").
//
// Thread contract: pure functions.

#include <string>
#include <string_view>

namespace base {

// The reason phrase RFC 9110 registers (plus 429 of RFC 6585), or "" for
// an unknown code.
std::string_view StatusText(int code);
// The code and its phrase: "404 Not Found"; just "599" for an unknown code.
std::string StatusLine(int code);

}  // namespace base
