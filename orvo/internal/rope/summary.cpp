/*
 * Counts a text's bytes, runes, UTF-16 units and line feeds. Summarize takes the rune and unit
 * counts straight from the byte length when isASCII finds no high bit, and decodes rune by rune
 * otherwise.
 */
#include "orvo/internal/rope/summary.h"

#include <cstdint>
#include <cstring>

#include "base/utf8.h"

namespace orvo::rope {
namespace {

bool isASCII(std::string_view text) {
  size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    uint64_t word;
    // Copying into a word avoids a misaligned read; the mask tests the top bit of all eight bytes,
    // whatever the byte order.
    std::memcpy(&word, text.data() + i, sizeof word);
    if (word & 0x8080808080808080ull) return false;
  }
  for (; i < text.size(); ++i) {
    if (static_cast<unsigned char>(text[i]) >= 0x80) return false;
  }
  return true;
}

int countLines(std::string_view text) {
  int lines = 0;
  // No decoding is needed, as bytes of a multi-byte UTF-8 sequence are all 0x80 or above.
  for (char c : text) lines += c == '\n';
  return lines;
}

}  // namespace

Summary Summarize(std::string_view text) {
  Summary sum;
  sum.Bytes = static_cast<int>(text.size());
  sum.Lines = countLines(text);
  if (isASCII(text)) {
    sum.Runes = sum.Bytes;
    sum.Units = sum.Bytes;
    return sum;
  }
  for (size_t i = 0; i < text.size();) {
    // Mixed text is mostly ASCII: count those bytes without decoding.
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      sum.Runes += 1;
      sum.Units += 1;
      i += 1;
      continue;
    }
    base::DecodedRune decoded = base::DecodeRune(text.substr(i));
    sum.Runes += 1;
    // U+1F600, four bytes long, adds one rune and two units.
    sum.Units += decoded.rune >= 0x10000 ? 2 : 1;
    i += static_cast<size_t>(decoded.width);
  }
  return sum;
}

}  // namespace orvo::rope
