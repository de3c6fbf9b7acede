#pragma once

// The standard reason phrases of HTTP status codes, for messages that name a
// reply the way its status line reads ("404 Not Found").
//
// Thread contract: pure functions.

#include <string>
#include <string_view>

namespace base {

// The registered reason phrase, or "" for an unknown code.
std::string_view StatusText(int code);
// The code and its phrase: "404 Not Found"; just "599" for an unknown code.
std::string StatusLine(int code);

}  // namespace base
