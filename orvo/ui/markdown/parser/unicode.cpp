#include "orvo/ui/markdown/parser/unicode.h"

#include <unicode/uchar.h>
#include <unicode/uscript.h>

namespace orvo::markdown::parser::detail {

char32_t decodeRune(std::string_view s, int pos, int* width) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data()) + pos;
  int n = static_cast<int>(s.size()) - pos;
  *width = 1;
  unsigned char b0 = p[0];
  if (b0 < 0x80) return b0;
  int need;
  char32_t c;
  char32_t min;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1, c = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2, c = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3, c = b0 & 0x07, min = 0x10000;
  } else {
    return kReplacement;
  }
  if (n <= need) return kReplacement;
  for (int k = 1; k <= need; k++) {
    if ((p[k] & 0xC0) != 0x80) return kReplacement;
    c = (c << 6) | (p[k] & 0x3F);
  }
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return kReplacement;
  *width = need + 1;
  return c;
}

char32_t decodeLastRune(std::string_view s, int end, int* width) {
  int start = end - 1;
  int limit = end - 4 < 0 ? 0 : end - 4;
  while (start > limit && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) start--;
  int w;
  char32_t c = decodeRune(s, start, &w);
  if (start + w != end) {
    *width = 1;
    return kReplacement;
  }
  *width = w;
  return c;
}

bool validRuneAt(std::string_view s, int pos) {
  int w;
  char32_t c = decodeRune(s, pos, &w);
  return c != kReplacement || w == 3;
}

void appendRune(std::string* out, char32_t c) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (c >> 18)));
    out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

bool isASCIIPunct(unsigned char c) {
  return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
         (c >= 0x7B && c <= 0x7E);
}
bool isASCIIAlnum(unsigned char c) { return isASCIILetter(c) || isDigit(c); }
bool isASCIILetter(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

bool isUnicodeSpace(char32_t c) {
  if (c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ') return true;
  if (c < 0x80) return false;
  return u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

static bool isCategoryP(int8_t t) {
  return t == U_DASH_PUNCTUATION || t == U_START_PUNCTUATION || t == U_END_PUNCTUATION ||
         t == U_CONNECTOR_PUNCTUATION || t == U_OTHER_PUNCTUATION ||
         t == U_INITIAL_PUNCTUATION || t == U_FINAL_PUNCTUATION;
}

bool isPunct(char32_t c) {
  if (c < 0x80) return isASCIIPunct(static_cast<unsigned char>(c));
  int8_t t = u_charType(static_cast<UChar32>(c));
  return isCategoryP(t) || t == U_MATH_SYMBOL || t == U_CURRENCY_SYMBOL ||
         t == U_MODIFIER_SYMBOL || t == U_OTHER_SYMBOL;
}

bool isAlnum(char32_t c) {
  if (c < 0x80) return isASCIIAlnum(static_cast<unsigned char>(c));
  int8_t t = u_charType(static_cast<UChar32>(c));
  return t == U_UPPERCASE_LETTER || t == U_LOWERCASE_LETTER || t == U_TITLECASE_LETTER ||
         t == U_MODIFIER_LETTER || t == U_OTHER_LETTER || t == U_DECIMAL_DIGIT_NUMBER;
}

bool isCJK(char32_t c) {
  if (c >= 0x2018 && c <= 0x201F) return true;
  if (c < 0x2E80) return false;
  if ((c >= 0x3000 && c <= 0x303F) || (c >= 0xFF00 && c <= 0xFFEF)) return true;
  UErrorCode err = U_ZERO_ERROR;
  UScriptCode script = uscript_getScript(static_cast<UChar32>(c), &err);
  if (U_FAILURE(err)) return false;
  return script == USCRIPT_HAN || script == USCRIPT_HIRAGANA || script == USCRIPT_KATAKANA ||
         script == USCRIPT_HANGUL;
}

bool isWhiteSpace(char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)); }

bool isPunctP(char32_t c) {
  if (c < 0x80) return isASCIIPunct(static_cast<unsigned char>(c)) && isCategoryP(u_charType(static_cast<UChar32>(c)));
  return isCategoryP(u_charType(static_cast<UChar32>(c)));
}

bool isDashOrConnector(char32_t c) {
  int8_t t = u_charType(static_cast<UChar32>(c));
  return t == U_DASH_PUNCTUATION || t == U_CONNECTOR_PUNCTUATION;
}

}  // namespace orvo::markdown::parser::detail
