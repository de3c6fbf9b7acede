/*
 * Converts between bytes and base64 text by packing each group into a 24-bit number and cutting it
 * into 6-bit or 8-bit pieces. Encode looks characters up in the alphabet string, while Decode uses
 * a reverse table built from the same string, so the two directions cannot drift apart.
 */
#include "base/base64.h"

#include <array>
#include <cstdint>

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

// Maps a byte to its 6-bit value. The table is filled with -1 first because 0 is a real value,
// that of 'A'.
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

}  // namespace

std::string Encode(std::string_view bytes, Encoding encoding) {
  std::string_view chars = charsOf(encoding.alphabet);
  std::string out;
  // Rounds up to whole groups: 4 bytes reserve 8 characters, exact when padded and slightly
  // generous when raw.
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  auto byteAt = [&](size_t k) {
    return static_cast<uint32_t>(static_cast<unsigned char>(bytes[k]));
  };
  for (; i + 3 <= bytes.size(); i += 3) {
    // "foo" is 0x666F6F, which splits into 25, 38, 61 and 47, giving "Zm9v".
    uint32_t v = byteAt(i) << 16 | byteAt(i + 1) << 8 | byteAt(i + 2);
    for (int shift = 18; shift >= 0; shift -= 6) out.push_back(chars[(v >> shift) & 0x3F]);
  }
  size_t rest = bytes.size() - i;
  if (rest == 0) return out;
  // One or two bytes remain, and the missing ones count as zero. "f" becomes 0x660000, whose top
  // two pieces, 25 and 32, give "Zg".
  uint32_t v = byteAt(i) << 16 | (rest == 2 ? byteAt(i + 1) << 8 : 0);
  out.push_back(chars[(v >> 18) & 0x3F]);
  out.push_back(chars[(v >> 12) & 0x3F]);
  if (rest == 2) out.push_back(chars[(v >> 6) & 0x3F]);
  if (encoding.padding == Padding::Padded) out.append(rest == 2 ? "=" : "==");
  return out;
}

Result<std::string> Decode(std::string_view text, Encoding encoding) {
  const DecodeTable& table = tableOf(encoding.alphabet);
  const bool padded = encoding.padding == Padding::Padded;
  const size_t n = text.size();
  auto skipNewlines = [&](size_t at) {
    while (at < n && (text[at] == '\r' || text[at] == '\n')) ++at;
    return at;
  };
  std::string out;
  out.reserve(n / 4 * 3 + 2);
  size_t si = 0;
  // One group of four characters per round; error offsets are those Go reports.
  while (true) {
    uint8_t group[4] = {0, 0, 0, 0};
    size_t j = 0;
    size_t length = 4;
    while (j < 4) {
      if (si == n) {
        if (j == 0) return out;
        // A lone character carries 6 bits, less than a byte, so it fails in raw form too. For a
        // padded "Zg", si and j are both 2 and the reported offset is 0.
        if (j == 1 || padded) return Fail(corruptAt(si - j));
        length = j;
        break;
      }
      const char c = text[si++];
      // Line breaks advance si but not j, so they may fall inside a group.
      if (c == '\r' || c == '\n') continue;
      const int8_t value = table[static_cast<unsigned char>(c)];
      if (value != kNotInAlphabet) {
        group[j++] = static_cast<uint8_t>(value);
        continue;
      }
      // si has already passed the character, so its own offset is si - 1.
      if (c != '=' || !padded || j < 2) return Fail(corruptAt(si - 1));
      // Padding: "==" after two characters, "=" after three, then the end.
      if (j == 2) {
        si = skipNewlines(si);
        if (si == n) return Fail(corruptAt(n));
        if (text[si] != '=') return Fail(corruptAt(si - 1));
        ++si;
      }
      si = skipNewlines(si);
      // Only line breaks may follow the padding: "Zg==Zg==" fails at 4.
      if (si < n) return Fail(corruptAt(si));
      length = j;
      break;
    }
    const uint32_t v =
        uint32_t{group[0]} << 18 | uint32_t{group[1]} << 12 | uint32_t{group[2]} << 6 | group[3];
    // Two characters yield one byte, three yield two and four yield three. "Zh==" gives 0x661000,
    // of which only 0x66, "f", is kept; the stray low bits are dropped.
    out.push_back(static_cast<char>(v >> 16));
    if (length > 2) out.push_back(static_cast<char>(v >> 8 & 0xFF));
    if (length > 3) out.push_back(static_cast<char>(v & 0xFF));
    // A short group can only be the last one.
    if (length < 4) return out;
  }
}

}  // namespace base::base64
