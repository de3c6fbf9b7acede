#include "orvo/internal/text/unicode/utf16.h"

#include <algorithm>
#include <numeric>

namespace orvo::text {

void appendUTF16(std::vector<char16_t>& units, std::vector<int>& index,
                 std::span<const char32_t> runes) {
  // Text below the surrogates, most text, is one unit per rune: both lists
  // are written in one go instead of grown an entry at a time.
  if (std::all_of(runes.begin(), runes.end(), [](char32_t r) { return r < 0xD800; })) {
    size_t at = units.size();
    units.resize(at + runes.size());
    std::transform(runes.begin(), runes.end(), units.begin() + static_cast<std::ptrdiff_t>(at),
                   [](char32_t r) { return static_cast<char16_t>(r); });
    at = index.size();
    index.resize(at + runes.size() + 1);
    std::iota(index.begin() + static_cast<std::ptrdiff_t>(at), index.end(), 0);
    return;
  }
  int k = 0;
  for (char32_t r : runes) {
    if (r >= 0x10000 && r <= 0x10FFFF) {
      char32_t v = r - 0x10000;
      units.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
      index.push_back(k);
      index.push_back(k);
    } else {
      bool valid = r < 0xD800 || (r > 0xDFFF && r < 0x10000);
      units.push_back(valid ? static_cast<char16_t>(r) : u'\uFFFD');
      index.push_back(k);
    }
    k++;
  }
  index.push_back(k);
}

}  // namespace orvo::text
