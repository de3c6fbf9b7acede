// Underlines and strikethroughs placed from the fonts' own metrics, with
// underlines interrupted where they would cross the ink of descenders.

#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "orvo/internal/text/core_text_engine.h"

namespace orvo::text {
namespace {

constexpr size_t kMaxBands = 4096;

bool isSpace(char32_t r) { return u_hasBinaryProperty(static_cast<UChar32>(r), UCHAR_WHITE_SPACE); }

char32_t charOf(const Layout& l, const Glyph& g) {
  // The 0 returned for a cluster outside the text is neither white space nor in one of the exempt
  // scripts, so such a glyph can still interrupt an underline.
  if (g.Cluster < 0 || static_cast<size_t>(g.Cluster) >= l.Runes.size()) return 0;
  return l.Runes[static_cast<size_t>(g.Cluster)];
}

// Underlines run straight through white space and the scripts written without descenders.
bool skipsInk(char32_t r) {
  if (isSpace(r)) return false;
  UErrorCode err = U_ZERO_ERROR;
  switch (uscript_getScript(static_cast<UChar32>(r), &err)) {
    case USCRIPT_HAN:
    case USCRIPT_HIRAGANA:
    case USCRIPT_KATAKANA:
    case USCRIPT_HANGUL: return false;
    default: return true;
  }
}

// Whether any segment crosses the band lo..hi (y up), and the x extent of the crossings.
bool bandX(const std::vector<std::array<double, 4>>& segments, double lo, double hi, double& min,
           double& max) {
  // Starting with inverted infinities means that no crossing leaves min above max, which is the
  // false result.
  min = std::numeric_limits<double>::infinity();
  max = -std::numeric_limits<double>::infinity();
  for (const auto& [x0, y0, x1, y1] : segments) {
    double t0 = 0;
    double t1 = 1;
    // Level segments are handled apart because the divisions below would be by zero.
    if (y1 == y0) {
      if (y0 < lo || y0 > hi) continue;
    } else {
      double ta = (lo - y0) / (y1 - y0);
      double tb = (hi - y0) / (y1 - y0);
      // Clips the segment to the band. From (0, 0) to (4, -4) with the band -2..-1, t runs from
      // 0.25 to 0.5 and x from 1 to 2.
      t0 = std::max(0.0, std::min(ta, tb));
      t1 = std::min(1.0, std::max(ta, tb));
      if (t0 > t1) continue;
    }
    for (double t : {t0, t1}) {
      double x = x0 + t * (x1 - x0);
      min = std::min(min, x);
      max = std::max(max, x);
    }
  }
  return min <= max;
}

// The pieces of [x0, x1] outside the gaps, longer than m.
std::vector<std::pair<double, double>> cut(std::vector<std::pair<double, double>> gaps, double x0,
                                           double x1, double m) {
  std::stable_sort(gaps.begin(), gaps.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::pair<double, double>> pieces;
  double cur = x0;
  for (const auto& [s, e] : gaps) {
    if (cur < s) {
      double end = std::min(x1, s);
      if (end - cur > m) pieces.emplace_back(cur, end);
    }
    // Taking the maximum keeps overlapping gaps from moving cur back: gaps 3..5 and 4..6 in 0..10
    // leave 0..3 and 6..10.
    cur = std::max(cur, e);
    if (cur >= x1) break;
  }
  if (x1 - cur > m) pieces.emplace_back(cur, x1);
  return pieces;
}

// The cast restores the sign: FF 9C is -100.
int16_t bigEndian16(const uint8_t* p) { return static_cast<int16_t>((p[0] << 8) | p[1]); }

}  // namespace

// Returns the distance from the baseline down to the line's centre, and the thickness. With ascent
// 11, descent 3, position -1.2 and thickness 0.8, t becomes 1 and p 1.5, so the line covers 1 to 2
// below the baseline.
std::pair<float, float> coreText::ctUnderline(const Font* font) {
  ct::cfRef f = font->native;
  double pos = c_.CTFontGetUnderlinePosition(f);
  double thick = c_.CTFontGetUnderlineThickness(f);
  double asc = c_.CTFontGetAscent(f);
  double desc = c_.CTFontGetDescent(f);
  double d = desc >= 2 ? desc : (asc + desc) / 4;
  double e = std::min(5.363699102829537 * d, asc + desc);
  double p = pos < 0 ? -pos : 0.08805546253922189 * e;
  double t = thick;
  if (d >= 2 && thick > 0.35) {
    t = std::ceil(thick);
    // Thins the line where the descent is small. With d at least 2 here, t stays at 1 or more.
    if (d <= t || (d <= 4 && t >= 3) || (d <= 2.5 && t >= 2)) t -= 1;
    // Odd thicknesses are centred on a half and even ones on a whole number, so both edges fall on
    // whole units.
    p = std::fmod(t, 2) == 1 ? std::floor(p) + 0.5 : std::floor(p + 0.5);
    if (p < 1.5 || (p == 1.5 && d > 4)) p += 1;
  }
  if (d > 0) p = std::min(p, std::floor(d) - t / 2);
  // Applied after the descent limit, so it wins when the two conflict: the top edge stays at least
  // ceil(thick) below the baseline.
  p = std::max(p, std::ceil(thick) + t / 2);
  if (t <= 0) t = 0.044027731269610945 * e;
  return {static_cast<float>(p), static_cast<float>(t)};
}

std::pair<float, float> coreText::ctStrikethrough(const Font* font) {
  ct::cfRef f = font->native;
  double pos = c_.CTFontGetXHeight(f) / 2;
  double thick = c_.CTFontGetUnderlineThickness(f);
  if (pos <= 0) {
    constexpr uint32_t kOS2 = 0x4F532F32;  // "OS/2"
    if (ct::cfRef table = c_.CTFontCopyTable(f, kOS2, 0)) {
      // The strikeout size and position are the two 16-bit fields at offsets 26 and 28, so 30
      // bytes must be present.
      if (c_.CFDataGetLength(table) >= 30) {
        const uint8_t* p = c_.CFDataGetBytePtr(table);
        double size = bigEndian16(p + 26);
        double position = bigEndian16(p + 28);
        uint32_t units = c_.CTFontGetUnitsPerEm(f);
        double k = c_.CTFontGetSize(f) / (units == 0 ? 1 : units);
        // The table gives the top of the stroke in font units; half the size is taken off to reach
        // its centre.
        pos = (position - size / 2) * k;
        thick = size * k;
      }
      c_.CFRelease(table);
    }
  }
  if (pos > 1 && thick > 0.35) {
    thick = std::ceil(thick);
    pos = std::fmod(thick, 2) == 1 ? std::floor(pos) + 0.5 : std::floor(pos + 0.5);
  }
  return {static_cast<float>(pos), static_cast<float>(thick)};
}

bool coreText::inkInBand(const Font* font, uint32_t glyph, float lo, float hi, float& a,
                         float& b) {
  bandKey key{font, glyph, lo, hi};
  if (auto it = bands_.find(key); it != bands_.end()) {
    a = it->second[0];
    b = it->second[1];
    return a <= b;
  }
  // A full cache is emptied outright; entries can be recomputed from the outlines.
  if (bands_.size() >= kMaxBands) bands_.clear();
  double min = 0;
  double max = 0;
  // The inverted extent 1..0 records "no ink", so that answer is cached too and a <= b gives the
  // right result on a hit.
  std::array<float, 2> extent{1, 0};
  if (bandX(glyphOutline(font, glyph), lo, hi, min, max))
    extent = {static_cast<float>(min), static_cast<float>(max)};
  bands_.emplace(key, extent);
  a = extent[0];
  b = extent[1];
  return a <= b;
}

std::vector<Stroke> coreText::decorate(const decoRange& r) {
  if (r.l == nullptr || r.line == nullptr || r.font == nullptr) return {};
  const Layout& l = *r.l;
  const std::vector<Glyph>& glyphs = r.line->Glyphs;
  int n = static_cast<int>(glyphs.size());
  int i = std::max(r.i, 0);
  int j = std::min(r.j, n);
  int ti = i;
  int tj = j;
  // White space is trimmed only at the ends of the line. A range that starts or stops mid-line
  // keeps its spaces, so it meets the range beside it.
  if (ti == 0) {
    while (ti < tj && isSpace(charOf(l, glyphs[static_cast<size_t>(ti)]))) ti++;
  }
  if (tj == n) {
    while (tj > ti && isSpace(charOf(l, glyphs[static_cast<size_t>(tj) - 1]))) tj--;
  }
  if (ti >= tj) return {};
  float x0 = std::numeric_limits<float>::infinity();
  float sum = 0;
  for (int k = ti; k < tj; k++) {
    // The leftmost position is searched for, so the glyphs need not be in left-to-right order.
    x0 = std::min(x0, glyphs[static_cast<size_t>(k)].X);
    sum += glyphs[static_cast<size_t>(k)].Advance;
  }
  double left = x0;
  // The small deduction keeps rounding noise from adding a unit: a sum of 20.00005 gives 20, not
  // 21.
  double right = left + std::ceil(double{sum} - 0.0001);
  double p = 0;
  double t = 0;
  if (r.d == Decoration::Strikethrough) {
    if (r.font->native == nullptr) return {};
    auto [pos, thick] = ctStrikethrough(r.font);
    // p counts downward from the baseline, while ctStrikethrough measures upward.
    p = -pos;
    t = thick;
  } else {
    // Visits each run of one font, trimmed spaces included, and keeps the largest position and
    // thickness so that the range gets one straight line.
    for (int k = i; k < j;) {
      const Font* f = glyphs[static_cast<size_t>(k)].Font;
      while (k < j && glyphs[static_cast<size_t>(k)].Font == f) k++;
      if (f == nullptr || f->native == nullptr) continue;
      auto [pos, thick] = ctUnderline(f);
      p = std::max(p, double{pos});
      t = std::max(t, double{thick});
    }
    // A given offset refers to the top edge, so half the thickness is added to reach the centre.
    if (r.hasOffset) p = r.offset + t / 2;
  }
  std::vector<std::pair<double, double>> pieces;
  if (r.d == Decoration::Strikethrough || r.solid) {
    pieces.emplace_back(left, right);
  } else {
    // Outlines have y up, so the band is negated: p 1.5 and t 1 give -2 to -1.
    float lo = static_cast<float>(-(p + t / 2));
    float hi = static_cast<float>(-(p - t / 2));
    std::vector<std::pair<double, double>> gaps;
    for (int k = ti; k < tj; k++) {
      const Glyph& g = glyphs[static_cast<size_t>(k)];
      if (g.Font == nullptr || g.Font->native == nullptr || !skipsInk(charOf(l, g))) continue;
      float a = 0;
      float b = 0;
      // The gap is widened by one line thickness on each side of the ink.
      if (inkInBand(g.Font, g.ID, lo, hi, a, b)) gaps.emplace_back(g.X + a - t, g.X + b + t);
    }
    pieces = cut(std::move(gaps), left, right, 0.75 * t);
  }
  // Snaps the baseline to a whole scaled unit; the deduction keeps a value such as 20.0004 at 20.
  double base = std::ceil((double{r.line->Baseline} + r.y - r.shift) * r.scale - 0.001);
  std::vector<Stroke> strokes;
  for (const auto& [a, b] : pieces) {
    strokes.push_back(Stroke{static_cast<float>((r.x + a) * r.scale),
                             static_cast<float>((r.x + b) * r.scale),
                             static_cast<float>(base + r.scale * (p - t / 2)),
                             static_cast<float>(base + r.scale * (p + t / 2))});
  }
  return strokes;
}

}  // namespace orvo::text
