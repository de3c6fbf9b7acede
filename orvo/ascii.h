#pragma once

// Small ASCII text helpers shared by the framework's parsers of tags, colour
// texts, schemes and saved choices. Internal to the framework.
//
// Thread contract: pure functions.

#include <string>
#include <string_view>

namespace orvo::detail {

inline constexpr std::string_view kASCIISpace = " \t\n\v\f\r";

// s without ASCII white space at either end.
inline std::string_view trimSpace(std::string_view s) {
  size_t first = s.find_first_not_of(kASCIISpace);
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(kASCIISpace) - first + 1);
}

inline char lowerASCII(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// s with ASCII capitals lowered; other bytes stay.
inline std::string lowerASCII(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = lowerASCII(c);
  return out;
}

}  // namespace orvo::detail
