#pragma once

// Character classes of the markdown parser over UTF-8 text. Private to the
// parser package. Decoding follows the usual replacement rule: an invalid or
// truncated sequence decodes as U+FFFD of width 1.

#include <string>
#include <string_view>

namespace orvo::markdown::parser::detail {

inline constexpr char32_t kReplacement = 0xFFFD;

// Offsets are int throughout the parser.
inline int len(std::string_view s) { return static_cast<int>(s.size()); }

// The character at pos and its width in bytes (pos must be inside s).
char32_t decodeRune(std::string_view s, int pos, int* width);
// The character that ends just before end and its width (end > 0).
char32_t decodeLastRune(std::string_view s, int end, int* width);
// Whether the sequence at pos decodes to a valid character.
bool validRuneAt(std::string_view s, int pos);
// Appends the UTF-8 encoding of c.
void appendRune(std::string* out, char32_t c);

bool isASCIIPunct(unsigned char c);
bool isASCIIAlnum(unsigned char c);
bool isASCIILetter(unsigned char c);
bool isDigit(unsigned char c);
// Tab, line feed, form feed, carriage return, space, or category Zs.
bool isUnicodeSpace(char32_t c);
// ASCII punctuation, or category P or S.
bool isPunct(char32_t c);
// Category L or Nd.
bool isAlnum(char32_t c);
// The Han, Hiragana, Katakana or Hangul scripts and the CJK punctuation and
// full-width blocks, from U+2E80 on; U+2018 to U+201F.
bool isCJK(char32_t c);
// The White_Space property.
bool isWhiteSpace(char32_t c);
// Category P.
bool isPunctP(char32_t c);
// Category Pd or Pc.
bool isDashOrConnector(char32_t c);

}  // namespace orvo::markdown::parser::detail
