/*
 * Sorts runes into word and non-word, and finds a boundary where that changes or where either
 * neighbour stands alone.
 */
#include <unicode/uchar.h>

#include "orvo/internal/text/unicode/boundaries.h"
#include "orvo/internal/text/unicode/unicode.h"

namespace orvo::text {

bool IsWordRune(char32_t r) {
  if (r < 0x80) {
    return (r >= 'a' && r <= 'z') || (r >= 'A' && r <= 'Z') || (r >= '0' && r <= '9') || r == '_';
  }
  return (U_GET_GC_MASK(static_cast<UChar32>(r)) & (U_GC_L_MASK | U_GC_ND_MASK)) != 0;
}

bool StandsAlone(char32_t r) {
  if (r < 0x2E80) return false;
  // The script of these two sound marks is Common, so isHanOrKana would miss them.
  if (r == 0x30FC || r == 0xFF70) return true;
  return IsWordRune(r) && detail::isHanOrKana(r);
}

bool WordBoundary(char32_t a, char32_t b) {
  return IsWordRune(a) != IsWordRune(b) || StandsAlone(a) || StandsAlone(b);
}

}  // namespace orvo::text
