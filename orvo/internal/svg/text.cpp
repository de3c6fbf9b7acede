#include "orvo/internal/svg/text.h"

#include <cctype>

namespace orvo::svg {

namespace {

char lowerByte(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool isWhite(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && isWhite(s.front())) s.remove_prefix(1);
  while (!s.empty() && isWhite(s.back())) s.remove_suffix(1);
  return s;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = lowerByte(c);
  return out;
}

bool equalFold(std::string_view s, std::string_view word) {
  if (s.size() != word.size()) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    if (lowerByte(s[i]) != lowerByte(word[i])) return false;
  }
  return true;
}

size_t findFold(std::string_view s, std::string_view word) {
  if (word.size() > s.size()) return std::string_view::npos;
  for (size_t i = 0; i + word.size() <= s.size(); ++i) {
    if (equalFold(s.substr(i, word.size()), word)) return i;
  }
  return std::string_view::npos;
}

std::vector<std::string_view> fields(std::string_view s, Commas commas) {
  std::vector<std::string_view> out;
  auto separator = [&](char c) { return isWhite(c) || (commas == Commas::kSeparate && c == ','); };
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && separator(s[i])) ++i;
    size_t from = i;
    while (i < s.size() && !separator(s[i])) ++i;
    if (i > from) out.push_back(s.substr(from, i - from));
  }
  return out;
}

}  // namespace orvo::svg
