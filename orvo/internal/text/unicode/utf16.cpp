#include "orvo/internal/text/unicode/utf16.h"

namespace orvo::text {

void appendUTF16(std::vector<char16_t>& units, std::vector<int>& index,
                 std::span<const char32_t> runes) {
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
