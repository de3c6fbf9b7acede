#pragma once

// Unicode character properties the text system tests runes for, from ICU.
// Thread contract: pure functions.

namespace orvo::text::detail {

// The White_Space property.
bool isWhiteSpace(char32_t r);
// White space that hangs at the end of a line: White_Space but not U+00A0.
bool hangs(char32_t r);
// General category L.
bool isLetter(char32_t r);
// Of a script written right to left: Hebrew, Arabic, Syriac, Thaana, NKo,
// Samaritan, Mandaic or Adlam (digits and marks of those scripts included).
bool isRTLScript(char32_t r);
// Of the script Han, Hiragana or Katakana.
bool isHanOrKana(char32_t r);
// Of the script Han, Hiragana, Katakana or Hangul.
bool isHanKanaOrHangul(char32_t r);
// Of the script Han, Hiragana, Katakana or Bopomofo.
bool isHanKanaOrBopomofo(char32_t r);

}  // namespace orvo::text::detail
