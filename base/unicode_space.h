#pragma once

// White space as Unicode defines it (the White_Space property), for texts
// the engine or the user hands over. An invalid byte is not white space.
//
// Thread contract: pure functions.

#include <string>
#include <string_view>

namespace base {

bool IsSpace(char32_t rune);
// text without leading and trailing white space.
std::string_view TrimSpace(std::string_view text);
// text without any white space.
std::string RemoveSpace(std::string_view text);

}  // namespace base
