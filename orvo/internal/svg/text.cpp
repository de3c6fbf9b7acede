/*
 * Searches and splits text without copying it: the views that fields returns point into the
 * caller's characters, which must outlive them.
 */
#include "orvo/internal/svg/text.h"

#include <cctype>

namespace orvo::svg {

size_t findFold(std::string_view s, std::string_view word) {
  if (word.size() > s.size()) return std::string_view::npos;
  // An empty word matches at position 0, even in an empty s.
  for (size_t i = 0; i + word.size() <= s.size(); ++i) {
    if (base::EqualFoldASCII(s.substr(i, word.size()), word)) return i;
  }
  return std::string_view::npos;
}

std::vector<std::string_view> fields(std::string_view s, Commas commas) {
  std::vector<std::string_view> out;
  auto separator = [&](char c) {
    return base::IsSpace(c) || (commas == Commas::kSeparate && c == ',');
  };
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && separator(s[i])) ++i;
    size_t from = i;
    while (i < s.size() && !separator(s[i])) ++i;
    // Separators at the end leave i equal to from, so "a, b," split at commas gives just a and b.
    if (i > from) out.push_back(s.substr(from, i - from));
  }
  return out;
}

}  // namespace orvo::svg
