#pragma once

// ASCII character classes and case for parsers of texts whose grammar is
// ASCII: tags, colours, numbers, JSON, SVG and CSS values, URLs, names.
// Bytes outside ASCII belong to no class and keep their case, so UTF-8 text
// passes through untouched. Texts the user writes in any script want
// Unicode's white space instead (unicode_space.h).
//
// Three grammars disagree on which control characters are white space, so
// there are three names; pick the one the grammar being read defines:
//   IsSpace        C's isspace in the "C" locale: space, \t \n \v \f \r
//   IsJSONSpace    JSON's insignificant white space: space, \t \n \r
//   IsMarkupSpace  XML, CSS and SVG path data: space, \t \n \f \r (no \v)
//
// Thread contract: pure functions.

#include <string>
#include <string_view>

namespace base {

constexpr bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
constexpr bool IsJSONSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
constexpr bool IsMarkupSpace(char c) { return c != '\v' && IsSpace(c); }

constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// 0-9, a-f and A-F.
constexpr bool IsHexDigit(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// The value of a hex digit of either case, or -1 for any other byte.
constexpr int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

constexpr char ToLowerASCII(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
constexpr char ToUpperASCII(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
// Lower-case hexadecimal text of bytes, two digits each.
std::string HexLower(std::string_view bytes);
// s with ASCII letters lowered (raised); every other byte stays.
std::string ToLowerASCII(std::string_view s);
std::string ToUpperASCII(std::string_view s);
// Equal when ASCII letters are compared without case.
bool EqualFoldASCII(std::string_view a, std::string_view b);

// s without IsSpace bytes at either end.
std::string_view TrimASCIISpace(std::string_view s);
// s without IsMarkupSpace bytes at either end.
std::string_view TrimMarkupSpace(std::string_view s);

}  // namespace base
