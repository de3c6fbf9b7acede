#pragma once

// Small text helpers shared by the readers of this package. Their white
// space is base::IsSpace (space, tab, line feed, vertical tab, form feed,
// carriage return), which every reader here uses through base/ascii.h.

#include <string>
#include <string_view>
#include <vector>

#include "base/ascii.h"

namespace orvo::svg {

// The position of the first case-insensitive match of word, or npos.
size_t findFold(std::string_view s, std::string_view word);
// The non-empty runs of s between separators (white space, plus commas when
// commas is set).
enum class Commas { kKeep, kSeparate };
std::vector<std::string_view> fields(std::string_view s, Commas commas);

}  // namespace orvo::svg
