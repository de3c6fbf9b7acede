/*
 * Decodes, encodes, repairs and measures UTF-8 text that may hold invalid bytes. DecodeRune sets
 * the rules for what is valid, and the scanning functions reach it directly or through Runes or
 * stepUnits, so they agree on where runes start. The offset functions walk from the start of the
 * string, so their cost grows with the distance covered. Each walk ends because decoding non-empty
 * input consumes at least one byte.
 */
#include "base/utf8.h"

namespace base {

namespace {

// Width 1 tells this apart from a real U+FFFD in the text, which has width 3, and lets a caller
// resume at the very next byte.
constexpr DecodedRune kInvalid{kRuneError, 1};

// The bounds are narrowed just for the second byte of some sequences; later bytes take the full
// range.
bool isContinuation(unsigned char b, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
  return b >= lo && b <= hi;
}

// Advances over one rune and adds its UTF-16 length to units.
size_t stepUnits(std::string_view s, size_t at, size_t& units) {
  DecodedRune d = DecodeRune(s.substr(at));
  units += static_cast<size_t>(UTF16Len(d.rune));
  return at + static_cast<size_t>(d.width);
}

}  // namespace

DecodedRune DecodeRune(std::string_view s) {
  if (s.empty()) return {kRuneError, 0};
  const auto b0 = static_cast<unsigned char>(s[0]);
  if (b0 < 0x80) return {b0, 1};
  auto at = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  // C0 and C1 are left out because they could only encode values below 0x80, which fit in one
  // byte. Example: C3 A9 gives 3 << 6 | 0x29 = 0xE9.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    if (s.size() < 2 || !isContinuation(at(1))) return kInvalid;
    return {static_cast<char32_t>((b0 & 0x1F) << 6 | (at(1) & 0x3F)), 2};
  }
  if (b0 >= 0xE0 && b0 <= 0xEF) {
    // E0 excludes overlong forms, ED excludes the surrogates.
    unsigned char lo = b0 == 0xE0 ? 0xA0 : 0x80;
    unsigned char hi = b0 == 0xED ? 0x9F : 0xBF;
    // The size test must come first, as at() reads without a bounds check. A truncated sequence
    // therefore counts as invalid from its first byte.
    if (s.size() < 2 || !isContinuation(at(1), lo, hi)) return kInvalid;
    if (s.size() < 3 || !isContinuation(at(2))) return kInvalid;
    return {static_cast<char32_t>((b0 & 0x0F) << 12 | (at(1) & 0x3F) << 6 | (at(2) & 0x3F)), 3};
  }
  if (b0 >= 0xF0 && b0 <= 0xF4) {
    // F0 excludes overlong forms, F4 everything above U+10FFFF.
    unsigned char lo = b0 == 0xF0 ? 0x90 : 0x80;
    unsigned char hi = b0 == 0xF4 ? 0x8F : 0xBF;
    if (s.size() < 2 || !isContinuation(at(1), lo, hi)) return kInvalid;
    if (s.size() < 3 || !isContinuation(at(2))) return kInvalid;
    if (s.size() < 4 || !isContinuation(at(3))) return kInvalid;
    return {static_cast<char32_t>((b0 & 0x07) << 18 | (at(1) & 0x3F) << 12 | (at(2) & 0x3F) << 6 |
                                  (at(3) & 0x3F)),
            4};
  }
  // Reached by stray continuation bytes, C0, C1 and F5 to FF.
  return kInvalid;
}

DecodedRune DecodeLastRune(std::string_view s) {
  if (s.empty()) return {kRuneError, 0};
  size_t end = s.size();
  auto last = static_cast<unsigned char>(s[end - 1]);
  if (last < 0x80) return {last, 1};
  // Look back at most kUTFMax bytes for a start byte.
  size_t limit = end >= kUTFMax ? end - kUTFMax : 0;
  // Stepping back stops at a start byte or at the limit, so a long run of continuation bytes costs
  // at most three steps.
  size_t start = end - 1;
  while (start > limit && !RuneStart(static_cast<unsigned char>(s[start]))) --start;
  DecodedRune d = DecodeRune(s.substr(start));
  // The rune found must end exactly at the end of s. In "a\xA9" the search stops at 'a', whose
  // width 1 ends at 1 rather than 2, so the last byte is invalid on its own.
  if (start + static_cast<size_t>(d.width) != end) return kInvalid;
  return d;
}

bool ValidRune(char32_t r) { return r <= kMaxRune && !(r >= 0xD800 && r <= 0xDFFF); }

int RuneLen(char32_t r) {
  if (!ValidRune(r)) return -1;
  if (r < 0x80) return 1;
  if (r < 0x800) return 2;
  if (r < 0x10000) return 3;
  return 4;
}

void AppendRune(std::string& out, char32_t r) {
  // Replacing first means the branches below see only scalar values, and the last one never
  // exceeds four bytes.
  if (!ValidRune(r)) r = kRuneError;
  if (r < 0x80) {
    out.push_back(static_cast<char>(r));
  } else if (r < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (r >> 6)));
    out.push_back(static_cast<char>(0x80 | (r & 0x3F)));
  } else if (r < 0x10000) {
    // U+20AC splits into 2, 0x02 and 0x2C, giving E2 82 AC.
    out.push_back(static_cast<char>(0xE0 | (r >> 12)));
    out.push_back(static_cast<char>(0x80 | ((r >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (r & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (r >> 18)));
    out.push_back(static_cast<char>(0x80 | ((r >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((r >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (r & 0x3F)));
  }
}

std::string EncodeRune(char32_t r) {
  std::string out;
  AppendRune(out, r);
  return out;
}

bool ValidUTF8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    DecodedRune d = DecodeRune(s.substr(i));
    // ASCII was handled above, so width 1 here can only mean an invalid byte. Testing the rune
    // instead would reject a genuine U+FFFD.
    if (d.width == 1) return false;
    i += static_cast<size_t>(d.width);
  }
  return true;
}

std::string ToValidUTF8(std::string_view s, std::string_view replacement) {
  std::string out;
  out.reserve(s.size());
  bool in_invalid_run = false;
  for (const RuneAt& at : Runes(s)) {
    bool invalid = at.rune == kRuneError && at.width == 1;
    if (invalid) {
      // Only the first byte of a run adds the replacement; an empty one simply drops the run.
      if (!in_invalid_run) out.append(replacement);
    } else {
      out.append(s.substr(at.offset, static_cast<size_t>(at.width)));
    }
    in_invalid_run = invalid;
  }
  return out;
}

std::string ToValidUTF8EachByte(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  // An invalid byte arrives as U+FFFD and grows to three bytes, so the result can outgrow the
  // reserved size.
  for (const RuneAt& at : Runes(s)) AppendRune(out, at.rune);
  return out;
}

size_t RuneCount(std::string_view s) {
  size_t count = 0;
  for (size_t i = 0; i < s.size(); ++count) {
    // ASCII bytes skip the decoder; the count is the same either way.
    i += static_cast<unsigned char>(s[i]) < 0x80
             ? 1
             : static_cast<size_t>(DecodeRune(s.substr(i)).width);
  }
  return count;
}

size_t ByteOffsetOfRune(std::string_view s, size_t rune_index) {
  size_t i = 0;
  for (size_t n = 0; n < rune_index && i < s.size(); ++n) {
    i += static_cast<size_t>(DecodeRune(s.substr(i)).width);
  }
  return i;
}

size_t RuneOffsetOfByte(std::string_view s, size_t byte_offset) {
  size_t runes = 0;
  for (size_t i = 0; i < s.size(); ++runes) {
    i += static_cast<size_t>(DecodeRune(s.substr(i)).width);
    // The first rune that ends beyond byte_offset holds it. With rune ends 1, 3 and 7, offset 5
    // returns index 2.
    if (i > byte_offset) return runes;
  }
  return runes;
}

size_t UTF16Count(std::string_view s) {
  size_t units = 0;
  for (size_t i = 0; i < s.size();) i = stepUnits(s, i, units);
  return units;
}

size_t ByteOffsetOfUTF16(std::string_view s, size_t unit) {
  size_t units = 0;
  for (size_t i = 0; i < s.size();) {
    size_t next = stepUnits(s, i, units);
    // The units already include this rune, so the test also catches the second half of a pair. For
    // "aé😀" the totals are 1, 2, 4, and unit 3 returns the emoji's start, byte 3.
    if (units > unit) return i;
    i = next;
  }
  return s.size();
}

size_t UTF16OffsetOfByte(std::string_view s, size_t byte_offset) {
  size_t units = 0;
  for (size_t i = 0; i < s.size();) {
    // Saved before the step, because the answer is the unit where the rune starts, not where it
    // ends.
    size_t before = units;
    i = stepUnits(s, i, units);
    if (i > byte_offset) return before;
  }
  return units;
}

}  // namespace base
