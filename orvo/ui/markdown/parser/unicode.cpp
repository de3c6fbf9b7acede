/*
 * Decodes single UTF-8 characters at a byte offset and sorts characters into the classes the
 * parser asks about. ASCII is mostly settled by range checks, and other characters by ICU's
 * general category, script or property lookups. The functions hold no state.
 */
#include "orvo/ui/markdown/parser/unicode.h"

#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include "base/utf8.h"

namespace orvo::markdown::parser::detail {

// A width below 1 is raised to 1, so a loop stepping by the width always moves on.
char32_t decodeRune(std::string_view s, int pos, int* width) {
  base::DecodedRune d = base::DecodeRune(s.substr(static_cast<size_t>(pos)));
  *width = d.width > 0 ? d.width : 1;
  return d.rune;
}

char32_t decodeLastRune(std::string_view s, int end, int* width) {
  base::DecodedRune d = base::DecodeLastRune(s.substr(0, static_cast<size_t>(end)));
  *width = d.width > 0 ? d.width : 1;
  return d.rune;
}

bool validRuneAt(std::string_view s, int pos) {
  int w;
  char32_t c = decodeRune(s, pos, &w);
  // A genuine U+FFFD in the text takes 3 bytes, while a broken sequence yields the same character
  // with width 1; the width tells them apart.
  return c != kReplacement || w == 3;
}

void appendRune(std::string* out, char32_t c) { base::AppendRune(*out, c); }

bool isASCIIPunct(unsigned char c) {
  return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
         (c >= 0x7B && c <= 0x7E);
}
bool isASCIIAlnum(unsigned char c) { return isASCIILetter(c) || isDigit(c); }
// Setting bit 0x20 folds upper case onto lower: 0x41 becomes 0x61. The neighbours 0x40 and 0x5B
// become 0x60 and 0x7B, just outside the range.
bool isASCIILetter(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

bool isUnicodeSpace(char32_t c) {
  if (c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ') return true;
  // Leaves out the vertical tab and other ASCII controls; U+00A0 passes the category test below.
  if (c < 0x80) return false;
  return u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

static bool isCategoryP(int8_t t) {
  return t == U_DASH_PUNCTUATION || t == U_START_PUNCTUATION || t == U_END_PUNCTUATION ||
         t == U_CONNECTOR_PUNCTUATION || t == U_OTHER_PUNCTUATION || t == U_INITIAL_PUNCTUATION ||
         t == U_FINAL_PUNCTUATION;
}

bool isPunct(char32_t c) {
  if (c < 0x80) return isASCIIPunct(static_cast<unsigned char>(c));
  int8_t t = u_charType(static_cast<UChar32>(c));
  return isCategoryP(t) || t == U_MATH_SYMBOL || t == U_CURRENCY_SYMBOL || t == U_MODIFIER_SYMBOL ||
         t == U_OTHER_SYMBOL;
}

bool isAlnum(char32_t c) {
  if (c < 0x80) return isASCIIAlnum(static_cast<unsigned char>(c));
  int8_t t = u_charType(static_cast<UChar32>(c));
  return t == U_UPPERCASE_LETTER || t == U_LOWERCASE_LETTER || t == U_TITLECASE_LETTER ||
         t == U_MODIFIER_LETTER || t == U_OTHER_LETTER || t == U_DECIMAL_DIGIT_NUMBER;
}

bool isCJK(char32_t c) {
  // These curly quotes lie below the cut-off on the next line, so they must be tested first.
  if (c >= 0x2018 && c <= 0x201F) return true;
  if (c < 0x2E80) return false;
  // Much of these blocks, such as U+3002, has the script Common, which the script test below would
  // miss.
  if ((c >= 0x3000 && c <= 0x303F) || (c >= 0xFF00 && c <= 0xFFEF)) return true;
  UErrorCode err = U_ZERO_ERROR;
  UScriptCode script = uscript_getScript(static_cast<UChar32>(c), &err);
  if (U_FAILURE(err)) return false;
  return script == USCRIPT_HAN || script == USCRIPT_HIRAGANA || script == USCRIPT_KATAKANA ||
         script == USCRIPT_HANGUL;
}

bool isWhiteSpace(char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)); }

// Narrower than isPunct: a plus sign is ASCII punctuation but a math symbol by category, so it is
// true there and false here.
bool isPunctP(char32_t c) {
  if (c < 0x80)
    return isASCIIPunct(static_cast<unsigned char>(c)) &&
           isCategoryP(u_charType(static_cast<UChar32>(c)));
  return isCategoryP(u_charType(static_cast<UChar32>(c)));
}

bool isDashOrConnector(char32_t c) {
  int8_t t = u_charType(static_cast<UChar32>(c));
  return t == U_DASH_PUNCTUATION || t == U_CONNECTOR_PUNCTUATION;
}

}  // namespace orvo::markdown::parser::detail
