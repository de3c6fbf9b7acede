/*
 * Keeps text as two parallel lists with one entry per rune, the code point and the bytes it came
 * from, and works out byte, UTF-16 and line offsets by walking them. randomText fills both lists
 * together and replace splices them together, so an index means the same rune in both. icuUnits
 * gives a second UTF-16 count to hold against unitsBefore.
 */
#include "orvo/ui/text/editor_model_test_support.h"

#include <unicode/ustring.h>

#include <algorithm>

#include "base/utf8.h"

namespace orvo::ui::editortest {

std::string modelText::utf8() const { return slice(0, n()); }

std::string modelText::slice(int a, int b) const {
  int lo = std::clamp(std::min(a, b), 0, n());
  int hi = std::clamp(std::max(a, b), 0, n());
  std::string out;
  for (int i = lo; i < hi; ++i) out += bytes[static_cast<size_t>(i)];
  return out;
}

// Encodes from the runes, not the stored bytes, so a lone 0xFF comes out as the three bytes of
// U+FFFD. Unlike in slice, reversed bounds give an empty string.
std::string modelText::valid(int a, int b) const {
  std::string out;
  for (int i = std::max(a, 0); i < std::min(b, n()); ++i) {
    base::AppendRune(out, runes[static_cast<size_t>(i)]);
  }
  return out;
}

int modelText::byteOf(int r) const { return static_cast<int>(slice(0, r).size()); }

int modelText::unitsBefore(int r) const {
  int units = 0;
  for (int i = 0; i < std::clamp(r, 0, n()); ++i) {
    units += runes[static_cast<size_t>(i)] >= 0x10000 ? 2 : 1;
  }
  return units;
}

// Both units of a surrogate pair give the same rune: for an emoji followed by a letter, units 0
// and 1 give 0 and unit 2 gives 1.
int modelText::runeAtUnit(int u) const {
  int units = 0;
  for (int i = 0; i < n(); ++i) {
    units += runes[static_cast<size_t>(i)] >= 0x10000 ? 2 : 1;
    if (units > u) return i;
  }
  return n();
}

int modelText::feedsBefore(int r) const {
  int end = std::clamp(r, 0, n());
  return static_cast<int>(std::count(runes.begin(), runes.begin() + end, U'\n'));
}

int modelText::lineStart(int p) const {
  if (p <= 0) return 0;
  int feeds = 0;
  for (int i = 0; i < n(); ++i) {
    if (runes[static_cast<size_t>(i)] == U'\n' && ++feeds == p) return i + 1;
  }
  return n();
}

// Bounds are not clamped: 0 <= a <= b <= n() must hold, and with must be another object, since it
// is read after this text's runes are erased.
void modelText::replace(int a, int b, const modelText& with) {
  runes.erase(runes.begin() + a, runes.begin() + b);
  runes.insert(runes.begin() + a, with.runes.begin(), with.runes.end());
  bytes.erase(bytes.begin() + a, bytes.begin() + b);
  bytes.insert(bytes.begin() + a, with.bytes.begin(), with.bytes.end());
}

int icuUnits(const modelText& text, int r) {
  std::string prefix = text.valid(0, r);
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  // With no destination ICU only measures. For non-empty text it then reports a buffer overflow in
  // status, which is expected here.
  u_strFromUTF8(nullptr, 0, &length, prefix.data(), static_cast<int32_t>(prefix.size()), &status);
  return length;
}

modelText randomText(std::mt19937& rng, int maxRunes) {
  // Invalid bytes are ones that never join a neighbour into a valid rune:
  // every valid rune in the list is complete.
  static constexpr char32_t kPicks[] = {U'a', U'b', U'x',  U' ',  U' ', U'\n', U'\n',    U'_',
                                        U'.', U'é', U'中', U'文', U'😀', U'🚀',  U'\u200D'};
  static constexpr unsigned char kInvalid[] = {0xFF, 0xFE, 0xC0, 0x80};
  modelText text;
  int length = std::uniform_int_distribution<int>(0, maxRunes)(rng);
  std::uniform_int_distribution<int> pick(0, std::size(kPicks) + std::size(kInvalid) - 1);
  for (int i = 0; i < length; ++i) {
    size_t k = static_cast<size_t>(pick(rng));
    if (k < std::size(kPicks)) {
      text.runes.push_back(kPicks[k]);
      text.bytes.push_back(base::EncodeRune(kPicks[k]));
      continue;
    }
    text.runes.push_back(base::kRuneError);
    text.bytes.push_back(std::string(1, static_cast<char>(kInvalid[k - std::size(kPicks)])));
  }
  return text;
}

}  // namespace orvo::ui::editortest
