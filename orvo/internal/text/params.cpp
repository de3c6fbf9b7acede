/*
 * Supplies the default font size and what a cache keyed by whole requests needs: hashes that agree
 * with ==, and a test for NaN. Both hash functors feed a Hasher field by field, sharing addStyle
 * for the Style part.
 */
#include "orvo/internal/text/params.h"

#include <bit>
#include <cmath>
#include <functional>
#include <string_view>

#include "orvo/internal/text/system_data.h"

namespace orvo::text {

float Style::FontSize() const { return Size > 0 ? Size : 14; }

namespace {

// Mixing in the manner of boost::hash_combine, widened to 64 bits.
class Hasher {
 public:
  // The state so far is shifted into each step, so the order of the add calls affects the result.
  void add(uint64_t v) { h_ ^= v + 0x9e3779b97f4a7c15ull + (h_ << 12) + (h_ >> 4); }
  void add(std::string_view s) { add(std::hash<std::string_view>()(s)); }
  // -0 and 0 compare equal, so they hash alike.
  void add(float f) { add(static_cast<uint64_t>(std::bit_cast<uint32_t>(f == 0 ? 0.0f : f))); }
  void add(int64_t v) { add(static_cast<uint64_t>(v)); }
  void add(bool b) { add(static_cast<uint64_t>(b)); }
  size_t value() const { return static_cast<size_t>(h_); }

 private:
  uint64_t h_ = 0;
};

void addStyle(Hasher& h, const Style& s) {
  h.add(std::string_view(s.Family));
  h.add(s.Size);
  h.add(s.Weight);
  h.add(s.Italic);
  h.add(s.LineHeight);
  h.add(s.LetterSpacing);
  h.add(std::string_view(s.Features));
  h.add(std::string_view(s.Lang));
  h.add(s.TabSize);
  h.add(s.tabStop);
}

}  // namespace

size_t StyleHash::operator()(const Style& s) const {
  Hasher h;
  addStyle(h, s);
  return h.value();
}

size_t ParamsHash::operator()(const Params& p) const {
  Hasher h;
  h.add(std::string_view(p.Text));
  addStyle(h, p.Style);
  h.add(p.Width);
  h.add(p.MaxLines);
  h.add(std::string_view(p.Ellipsis));
  // The flags fill bits 0 to 6 and Align starts at bit 8, so they cannot overlap: AlignCenter with
  // NoWrap and RTL gives 256 + 1 + 2 = 259.
  h.add(static_cast<uint64_t>(p.Align) << 8 | uint64_t{p.NoWrap} | uint64_t{p.RTL} << 1 |
        uint64_t{p.KeepSpaces} << 2 | uint64_t{p.NoBreakWords} << 3 | uint64_t{p.Justify} << 4 |
        uint64_t{p.Balance} << 5 | uint64_t{p.Pretty} << 6);
  h.add(p.Indent);
  h.add(std::string_view(p.Spans));
  return h.value();
}

namespace detail {

// A request with NaN here never equals itself, so a lookup could not find it again. A new float
// field in Params or Style must join the list; Spans compares as bytes and needs no check.
bool hasNaN(const Params& p) {
  const Style& s = p.Style;
  for (float f : {p.Width, p.Indent, s.Size, s.LineHeight, s.LetterSpacing, s.TabSize, s.tabStop}) {
    if (std::isnan(f)) return true;
  }
  return false;
}

}  // namespace detail
}  // namespace orvo::text
