#include "orvo/internal/text/unicode/utf16.h"

namespace orvo::text {

void appendUTF16(std::vector<char16_t>& units, std::vector<int>& index,
                 std::span<const char32_t> runes) {
  // Text below the surrogates, most text, is one unit per rune: both lists
  // are written in one pass instead of grown an entry at a time, and cut back
  // for the general loop at the first rune that is not.
  size_t units0 = units.size();
  size_t index0 = index.size();
  units.resize(units0 + runes.size());
  index.resize(index0 + runes.size() + 1);
  char16_t* u = units.data() + units0;
  int* x = index.data() + index0;
  size_t i = 0;
  for (; i < runes.size() && runes[i] < 0xD800; i++) {
    u[i] = static_cast<char16_t>(runes[i]);
    x[i] = static_cast<int>(i);
  }
  if (i == runes.size()) {
    x[i] = static_cast<int>(i);
    return;
  }
  units.resize(units0);
  index.resize(index0);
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
