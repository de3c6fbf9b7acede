#include "orvo/internal/platform/text_input.h"

#include <cstdint>

namespace orvo::platform {
namespace {

// The length in bytes of the UTF-8 sequence at the start of text and whether
// its rune lies beyond the Basic Multilingual Plane. An invalid or truncated
// sequence is one byte long, as U+FFFD.
struct RuneSpan {
  int bytes;
  bool astral;
};

RuneSpan decodeRune(std::string_view text) {
  auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  auto continuation = [&](size_t i) { return i < text.size() && (byte(i) & 0xC0) == 0x80; };
  uint8_t lead = byte(0);
  if (lead < 0x80) return {1, false};
  if (lead >= 0xC2 && lead <= 0xDF && continuation(1)) return {2, false};
  if (lead >= 0xE0 && lead <= 0xEF && continuation(1) && continuation(2)) {
    uint32_t rune = (lead & 0x0Fu) << 12 | (byte(1) & 0x3Fu) << 6 | (byte(2) & 0x3Fu);
    bool valid = rune >= 0x800 && (rune < 0xD800 || rune > 0xDFFF);
    return {valid ? 3 : 1, false};
  }
  if (lead >= 0xF0 && lead <= 0xF4 && continuation(1) && continuation(2) && continuation(3)) {
    uint32_t rune = (lead & 0x07u) << 18 | (byte(1) & 0x3Fu) << 12 | (byte(2) & 0x3Fu) << 6 |
                    (byte(3) & 0x3Fu);
    if (rune >= 0x10000 && rune <= 0x10FFFF) return {4, true};
  }
  return {1, false};
}

}  // namespace

int UTF16ByteOffset(std::string_view text, int units) {
  size_t offset = 0;
  while (offset < text.size()) {
    RuneSpan rune = decodeRune(text.substr(offset));
    int count = rune.astral ? 2 : 1;
    if (units < count) return static_cast<int>(offset);
    units -= count;
    offset += rune.bytes;
  }
  return static_cast<int>(text.size());
}

}  // namespace orvo::platform
