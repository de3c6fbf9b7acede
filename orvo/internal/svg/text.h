#pragma once

// Small ASCII text helpers shared by the readers of this package.

#include <string>
#include <string_view>
#include <vector>

namespace orvo::svg {

// Space, tab, line feed, vertical tab, form feed, carriage return.
bool isWhite(char c);
// s without leading and trailing white space.
std::string_view trim(std::string_view s);
std::string lower(std::string_view s);
// Whether s equals word when ASCII letters are compared without case.
bool equalFold(std::string_view s, std::string_view word);
// The position of the first case-insensitive match of word, or npos.
size_t findFold(std::string_view s, std::string_view word);
// The non-empty runs of s between separators (white space, plus commas when
// commas is set).
enum class Commas { kKeep, kSeparate };
std::vector<std::string_view> fields(std::string_view s, Commas commas);

}  // namespace orvo::svg
