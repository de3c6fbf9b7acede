#include "base/base64.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace base::base64 {

namespace {

constexpr std::string_view kStandardChars =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view kURLChars =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
constexpr int8_t kNotInAlphabet = -1;

std::string_view charsOf(Alphabet alphabet) {
  switch (alphabet) {
    case Alphabet::Standard:
      return kStandardChars;
    case Alphabet::URL:
      return kURLChars;
  }
  return kStandardChars;
}

using DecodeTable = std::array<int8_t, 256>;

constexpr DecodeTable makeTable(std::string_view chars) {
  DecodeTable table{};
  table.fill(kNotInAlphabet);
  for (size_t i = 0; i < chars.size(); ++i)
    table[static_cast<unsigned char>(chars[i])] = static_cast<int8_t>(i);
  return table;
}

const DecodeTable& tableOf(Alphabet alphabet) {
  static constexpr DecodeTable kStandard = makeTable(kStandardChars);
  static constexpr DecodeTable kURL = makeTable(kURLChars);
  return alphabet == Alphabet::URL ? kURL : kStandard;
}

Error corruptAt(size_t offset) {
  return Error::Wrapping("illegal base64 data at input byte " + std::to_string(offset),
                         ErrCorrupt());
}

// One significant character: its 6-bit value and where it was in the input.
struct Sextet {
  uint8_t value;
  size_t offset;
};

}  // namespace

std::string Encode(std::string_view bytes, Encoding encoding) {
  std::string_view chars = charsOf(encoding.alphabet);
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  auto byteAt = [&](size_t k) {
    return static_cast<uint32_t>(static_cast<unsigned char>(bytes[k]));
  };
  for (; i + 3 <= bytes.size(); i += 3) {
    uint32_t v = byteAt(i) << 16 | byteAt(i + 1) << 8 | byteAt(i + 2);
    for (int shift = 18; shift >= 0; shift -= 6) out.push_back(chars[(v >> shift) & 0x3F]);
  }
  size_t rest = bytes.size() - i;
  if (rest == 0) return out;
  uint32_t v = byteAt(i) << 16 | (rest == 2 ? byteAt(i + 1) << 8 : 0);
  out.push_back(chars[(v >> 18) & 0x3F]);
  out.push_back(chars[(v >> 12) & 0x3F]);
  if (rest == 2) out.push_back(chars[(v >> 6) & 0x3F]);
  if (encoding.padding == Padding::Padded) out.append(rest == 2 ? "=" : "==");
  return out;
}

Result<std::string> Decode(std::string_view text, Encoding encoding) {
  const DecodeTable& table = tableOf(encoding.alphabet);
  std::vector<Sextet> sextets;
  sextets.reserve(text.size());
  size_t padding = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') continue;
    if (c == '=') {
      // Padding is one or two '=' that fill the last group of four: at most
      // one after three characters, two after two.
      size_t filled = sextets.size() % 4;
      if (encoding.padding == Padding::Raw || filled < 2 || (padding > 0 && filled != 3)) {
        return Fail(corruptAt(i));
      }
      ++padding;
      sextets.push_back({0, i});
      continue;
    }
    int8_t value = table[static_cast<unsigned char>(c)];
    if (value == kNotInAlphabet || padding > 0) return Fail(corruptAt(i));
    sextets.push_back({static_cast<uint8_t>(value), i});
  }
  size_t rest = sextets.size() % 4;
  if (encoding.padding == Padding::Padded ? rest != 0 : rest == 1)
    return Fail(corruptAt(text.size()));

  std::string out;
  out.reserve(sextets.size() / 4 * 3 + 2);
  size_t significant = sextets.size() - padding;
  for (size_t k = 0; k < significant; k += 4) {
    size_t group = std::min<size_t>(4, significant - k);
    uint32_t v = 0;
    for (size_t j = 0; j < 4; ++j) v = v << 6 | (j < group ? sextets[k + j].value : 0);
    out.push_back(static_cast<char>(v >> 16));
    if (group > 2) out.push_back(static_cast<char>(v >> 8 & 0xFF));
    if (group > 3) out.push_back(static_cast<char>(v & 0xFF));
  }
  return out;
}

}  // namespace base::base64
