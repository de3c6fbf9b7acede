/*
 * Answers yes-or-no questions about single runes, with a cheap range test ahead of the ICU lookup.
 * The script tests share scriptOf, and hangs builds on isWhiteSpace.
 */
#include "orvo/internal/text/unicode/unicode.h"

#include <unicode/uchar.h>
#include <unicode/uscript.h>

namespace orvo::text::detail {
namespace {

// A failed lookup gives a code that none of the script tests list, so they answer false.
UScriptCode scriptOf(char32_t r) {
  UErrorCode err = U_ZERO_ERROR;
  UScriptCode code = uscript_getScript(static_cast<UChar32>(r), &err);
  return U_FAILURE(err) ? USCRIPT_INVALID_CODE : code;
}

}  // namespace

bool isWhiteSpace(char32_t r) {
  if (r < 0x80) return r == ' ' || (r >= 0x09 && r <= 0x0D);
  return u_hasBinaryProperty(static_cast<UChar32>(r), UCHAR_WHITE_SPACE);
}

bool hangs(char32_t r) { return r != 0xA0 && isWhiteSpace(r); }

bool isLetter(char32_t r) {
  if (r < 0x80) return (r >= 'a' && r <= 'z') || (r >= 'A' && r <= 'Z');
  // The general category becomes a one-bit mask, so a single AND tests all the letter categories
  // at once.
  return (U_GET_GC_MASK(static_cast<UChar32>(r)) & U_GC_L_MASK) != 0;
}

bool isRTLScript(char32_t r) {
  // Nothing below the Hebrew block, which starts at U+0590, belongs to a script listed here, so
  // Latin text avoids the lookup.
  if (r < 0x0590) return false;
  switch (scriptOf(r)) {
    case USCRIPT_HEBREW:
    case USCRIPT_ARABIC:
    case USCRIPT_SYRIAC:
    case USCRIPT_THAANA:
    case USCRIPT_NKO:
    case USCRIPT_SAMARITAN:
    case USCRIPT_MANDAIC:
    case USCRIPT_ADLAM:
      return true;
    default:
      return false;
  }
}

bool isHanOrKana(char32_t r) {
  if (r < 0x2E80) return false;
  UScriptCode s = scriptOf(r);
  return s == USCRIPT_HAN || s == USCRIPT_HIRAGANA || s == USCRIPT_KATAKANA;
}

bool isHanKanaOrHangul(char32_t r) {
  if (r < 0x1100) return false;
  UScriptCode s = scriptOf(r);
  return s == USCRIPT_HAN || s == USCRIPT_HIRAGANA || s == USCRIPT_KATAKANA || s == USCRIPT_HANGUL;
}

bool isHanKanaOrBopomofo(char32_t r) {
  // Bopomofo has two tone marks among the spacing modifier letters.
  if (r < 0x02EA) return false;
  UScriptCode s = scriptOf(r);
  return s == USCRIPT_HAN || s == USCRIPT_HIRAGANA || s == USCRIPT_KATAKANA ||
         s == USCRIPT_BOPOMOFO;
}

}  // namespace orvo::text::detail
