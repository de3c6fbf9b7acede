/*
 * Writes text as a double-quoted literal by decoding one UTF-8 character at a time and choosing
 * between a short escape, the character itself and a numeric escape.
 */
#include "orvo/i18n/quote.h"

#include <fmt/format.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace orvo::i18n::detail {

namespace {

// The plain space is the one separator accepted. Others, such as the no-break space, reach the
// default with control, format and unassigned characters and are escaped.
bool isPrintable(UChar32 c) {
  if (c == ' ') return true;
  switch (u_charType(c)) {
    case U_UPPERCASE_LETTER:
    case U_LOWERCASE_LETTER:
    case U_TITLECASE_LETTER:
    case U_MODIFIER_LETTER:
    case U_OTHER_LETTER:
    case U_NON_SPACING_MARK:
    case U_ENCLOSING_MARK:
    case U_COMBINING_SPACING_MARK:
    case U_DECIMAL_DIGIT_NUMBER:
    case U_LETTER_NUMBER:
    case U_OTHER_NUMBER:
    case U_DASH_PUNCTUATION:
    case U_START_PUNCTUATION:
    case U_END_PUNCTUATION:
    case U_CONNECTOR_PUNCTUATION:
    case U_OTHER_PUNCTUATION:
    case U_INITIAL_PUNCTUATION:
    case U_FINAL_PUNCTUATION:
    case U_MATH_SYMBOL:
    case U_CURRENCY_SYMBOL:
    case U_MODIFIER_SYMBOL:
    case U_OTHER_SYMBOL:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string quote(std::string_view text) {
  std::string out = "\"";
  int32_t i = 0;
  const int32_t length = int32_t(text.size());
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  while (i < length) {
    int32_t start = i;
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    // Ill-formed input: the macro has already moved `i` past it, and each byte is written on its
    // own, so 0xFF becomes \xff.
    if (c < 0) {
      for (int32_t k = start; k < i; ++k) out += fmt::format("\\x{:02x}", bytes[k]);
      continue;
    }
    switch (c) {
      case '"':
        out += "\\\"";
        // Continues the outer loop, skipping the printable test below.
        continue;
      case '\\':
        out += "\\\\";
        continue;
      case '\a':
        out += "\\a";
        continue;
      case '\b':
        out += "\\b";
        continue;
      case '\f':
        out += "\\f";
        continue;
      case '\n':
        out += "\\n";
        continue;
      case '\r':
        out += "\\r";
        continue;
      case '\t':
        out += "\\t";
        continue;
      case '\v':
        out += "\\v";
        continue;
      default:
        break;
    }
    if (isPrintable(c)) {
      out.append(text.substr(size_t(start), size_t(i - start)));
    } else if (c < 0x80) {
      out += fmt::format("\\x{:02x}", c);
    } else if (c < 0x10000) {
      out += fmt::format("\\u{:04x}", c);
    } else {
      out += fmt::format("\\U{:08x}", c);
    }
  }
  out += '"';
  return out;
}

}  // namespace orvo::i18n::detail
