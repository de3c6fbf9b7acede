#pragma once

// Package-private: white space as Unicode defines it (the White_Space
// property), for texts the engine or the user hands over.

#include <string>
#include <string_view>

namespace kuvo::zibapi::detail {

bool IsSpace(char32_t rune);
// text without leading and trailing white space.
std::string_view TrimSpace(std::string_view text);
// text without any white space.
std::string RemoveSpace(std::string_view text);

}  // namespace kuvo::zibapi::detail
