/*
 * Packs a list of Span into a compact byte string and unpacks it again. EncodeSpans writes the
 * records end to end with no count or separator, and DecodeSpans runs readSpan over one shared
 * Reader until the bytes run out or a record fails. Fields carry no tags, so both sides must keep
 * the same field order and the same conditions for optional fields; changing one alone misreads
 * every byte that follows.
 */
#include "orvo/internal/text/span_string.h"

#include <bit>
#include <cstdint>
#include <optional>

namespace orvo::text {
namespace {

// These bits are part of the encoded bytes, so renumbering them changes how existing strings
// decode. kShifted and kPadded each announce an extra float after the flags byte.
enum Flag : uint8_t {
  kItalic = 1,
  kShifted = 2,
  kSpacingSet = 4,
  kPadded = 8,
};

// Seven bits go in each byte, lowest first, with the top bit set while more follow: 300 becomes
// 0xAC 0x02.
void putUvarint(std::string& out, uint64_t v) {
  while (v >= 0x80) {
    out.push_back(static_cast<char>((v & 0x7f) | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<char>(v));
}

// Negative values are stored as 0 and don't survive a round trip.
void putInt(std::string& out, int64_t v) { putUvarint(out, v < 0 ? 0 : static_cast<uint64_t>(v)); }

// The lowest byte goes first whatever the machine's byte order: 1.0f gives 00 00 80 3F.
void putF32(std::string& out, float f) {
  uint32_t bits = std::bit_cast<uint32_t>(f);
  for (int i = 0; i < 4; i++) out.push_back(static_cast<char>(bits >> (8 * i)));
}

void putString(std::string& out, const std::string& s) {
  putUvarint(out, s.size());
  out += s;
}

// Reads fields from the front of the bytes; every read reports failure by
// returning nullopt and leaves the reader unusable for the record.
class Reader {
 public:
  explicit Reader(std::string_view s) : s_(s) {}

  bool empty() const { return s_.empty(); }

  std::optional<uint64_t> uvarint() {
    uint64_t v = 0;
    for (size_t i = 0; i < s_.size(); i++) {
      if (i == 10) return std::nullopt;
      auto b = static_cast<uint8_t>(s_[i]);
      if (b < 0x80) {
        // Nine bytes hold 63 bits, so a tenth can add only bit 63; more would overflow.
        if (i == 9 && b > 1) return std::nullopt;
        s_.remove_prefix(i + 1);
        return v | uint64_t{b} << (7 * i);
      }
      v |= uint64_t{b & 0x7fu} << (7 * i);
    }
    return std::nullopt;
  }

  std::optional<float> f32() {
    if (s_.size() < 4) return std::nullopt;
    uint32_t bits = 0;
    for (int i = 0; i < 4; i++) bits |= uint32_t{static_cast<uint8_t>(s_[i])} << (8 * i);
    s_.remove_prefix(4);
    return std::bit_cast<float>(bits);
  }

  std::optional<std::string> string() {
    std::optional<uint64_t> n = uvarint();
    // The length is checked against the bytes left, since remove_prefix must not go past the end.
    if (!n || *n > s_.size()) return std::nullopt;
    std::string out(s_.substr(0, *n));
    s_.remove_prefix(*n);
    return out;
  }

  // Unlike the other reads, this gives 0 on exhausted input; the record still fails, because
  // readSpan then needs four bytes for the spacing.
  uint8_t flags() {
    if (s_.empty()) return 0;
    auto b = static_cast<uint8_t>(s_[0]);
    s_.remove_prefix(1);
    return b;
  }

 private:
  std::string_view s_;
};

std::optional<Span> readSpan(Reader& r) {
  Span sp;
  std::optional<uint64_t> end = r.uvarint();
  if (!end) return std::nullopt;
  sp.End = static_cast<int64_t>(*end);
  std::optional<std::string> family = r.string();
  if (!family) return std::nullopt;
  sp.Family = std::move(*family);
  std::optional<float> size = r.f32();
  if (!size) return std::nullopt;
  sp.Size = *size;
  std::optional<uint64_t> weight = r.uvarint();
  if (!weight) return std::nullopt;
  sp.Weight = static_cast<int64_t>(*weight);
  uint8_t flags = r.flags();
  sp.Italic = (flags & kItalic) != 0;
  sp.SpacingSet = (flags & kSpacingSet) != 0;
  if (flags & kShifted) {
    std::optional<float> shift = r.f32();
    if (!shift) return std::nullopt;
    sp.BaselineShift = *shift;
  }
  if (flags & kPadded) {
    std::optional<float> padding = r.f32();
    if (!padding) return std::nullopt;
    sp.PaddingX = *padding;
  }
  std::optional<float> spacing = r.f32();
  if (!spacing) return std::nullopt;
  sp.LetterSpacing = *spacing;
  std::optional<std::string> features = r.string();
  if (!features) return std::nullopt;
  sp.Features = std::move(*features);
  std::optional<float> width = r.f32();
  std::optional<float> height = width ? r.f32() : std::nullopt;
  if (!height) return std::nullopt;
  sp.ObjectWidth = *width;
  sp.ObjectHeight = *height;
  // The decoded width itself tells whether a descent follows, by the same test as in EncodeSpans;
  // no flag marks it.
  if (sp.ObjectWidth != 0) {
    std::optional<float> descent = r.f32();
    if (!descent) return std::nullopt;
    sp.ObjectDescent = *descent;
  }
  std::optional<std::string> lang = r.string();
  if (!lang) return std::nullopt;
  sp.Lang = std::move(*lang);
  return sp;
}

}  // namespace

std::string EncodeSpans(const std::vector<Span>& spans) {
  std::string out;
  for (const Span& sp : spans) {
    putInt(out, sp.End);
    putString(out, sp.Family);
    putF32(out, sp.Size);
    putInt(out, sp.Weight);
    uint8_t flags = 0;
    if (sp.Italic) flags |= kItalic;
    if (sp.BaselineShift != 0) flags |= kShifted;
    if (sp.SpacingSet) flags |= kSpacingSet;
    if (sp.PaddingX != 0) flags |= kPadded;
    out.push_back(static_cast<char>(flags));
    if (flags & kShifted) putF32(out, sp.BaselineShift);
    if (flags & kPadded) putF32(out, sp.PaddingX);
    putF32(out, sp.LetterSpacing);
    putString(out, sp.Features);
    putF32(out, sp.ObjectWidth);
    putF32(out, sp.ObjectHeight);
    if (sp.ObjectWidth != 0) putF32(out, sp.ObjectDescent);
    putString(out, sp.Lang);
  }
  return out;
}

std::vector<Span> DecodeSpans(std::string_view s) {
  std::vector<Span> spans;
  Reader r(s);
  // A malformed or cut-off record ends decoding without an error: the spans before it are returned
  // and the rest is dropped.
  while (!r.empty()) {
    std::optional<Span> sp = readSpan(r);
    if (!sp) break;
    spans.push_back(std::move(*sp));
  }
  return spans;
}

}  // namespace orvo::text
