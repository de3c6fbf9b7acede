/*
 * Turns a glyph range of one line into strokes. decorateLine trims the range, measures it, asks
 * the metrics for position and thickness, and lets cutGaps break an underline around ink. All of
 * that is in points relative to the line; only the last loop adds the origin and scales to device
 * pixels.
 */
#include "orvo/internal/text/decoration/line_decoration.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "orvo/internal/text/layout.h"
#include "orvo/internal/text/unicode/unicode.h"

namespace orvo::text {
namespace {

// The character of a glyph: the rune at its cluster, U+0000 outside the runes.
char32_t characterOf(const Layout& l, const Glyph& g) {
  // Rune 0 is not white space, so such a glyph is never trimmed and its ink does break an
  // underline.
  if (g.Cluster < 0 || g.Cluster >= std::ssize(l.Runes)) return 0;
  return l.Runes[static_cast<size_t>(g.Cluster)];
}

// The largest underline position and thickness of the fonts over [i, j),
// asked once per run of glyphs that share a font.
decoPlace underlineOver(std::span<const Glyph> glyphs, decorationMetrics& m) {
  decoPlace most;
  const Font* last = nullptr;
  for (const Glyph& g : glyphs) {
    // Only the previous glyph's font is remembered; a font that returns later is asked again,
    // which cannot change a maximum.
    if (g.Font == last) continue;
    last = g.Font;
    if (!g.Font) continue;
    decoPlace u = m.underline(*g.Font);
    most.position = std::max(most.position, u.position);
    most.thickness = std::max(most.thickness, u.thickness);
  }
  return most;
}

}  // namespace

std::vector<Stroke> decorateLine(const decoRange& r, decorationMetrics& m) {
  if (!r.l || !r.line || !r.font) return {};
  const Layout& l = *r.l;
  std::span<const Glyph> glyphs = r.line->Glyphs;
  int count = static_cast<int>(glyphs.size());
  int i = std::max(r.i, 0);
  int j = std::min(r.j, count);
  if (i >= j) return {};

  // White space hangs off the line's ends only; inside a line it is part of
  // what the caller marked.
  int from = i;
  int to = j;
  if (i == 0) {
    while (from < to && detail::isWhiteSpace(characterOf(l, glyphs[static_cast<size_t>(from)])))
      from++;
  }
  if (j == count) {
    while (to > from && detail::isWhiteSpace(characterOf(l, glyphs[static_cast<size_t>(to - 1)])))
      to--;
  }
  if (from >= to) return {};
  std::span<const Glyph> trimmed =
      glyphs.subspan(static_cast<size_t>(from), static_cast<size_t>(to - from));

  float x0 = std::numeric_limits<float>::infinity();
  float advance = 0;
  for (const Glyph& g : trimmed) {
    x0 = std::min(x0, g.X);
    advance += g.Advance;
  }
  // The width is rounded up to whole points; the small subtraction keeps summing noise from adding
  // one, so 30.00005 gives 30 while 30.2 gives 31.
  float x1 = static_cast<float>(x0 + std::ceil(static_cast<double>(advance) - 0.0001));

  float p = 0;
  float t = 0;
  bool strike = r.d == Decoration::Strikethrough;
  if (strike) {
    decoPlace s = m.strikethrough(*r.font);
    // p is measured downwards from the baseline, the strikethrough's position upwards.
    p = -s.position;
    t = s.thickness;
  } else {
    // Measured over the untrimmed range, so the font of a trimmed space still counts.
    decoPlace u =
        underlineOver(glyphs.subspan(static_cast<size_t>(i), static_cast<size_t>(j - i)), m);
    p = u.position;
    t = u.thickness;
    // The offset names the stroke's top edge, p its centre: offset 6 with thickness 1 gives p 6.5.
    if (r.hasOffset) p = r.offset + t / 2;
  }

  std::vector<decoPiece> pieces;
  if (strike || r.solid) {
    pieces.push_back({x0, x1});
  } else {
    // Glyph ink is measured with y upwards, so the band is negated: p 2 and t 1 give -2.5 to -1.5.
    float lo = -(p + t / 2);
    float hi = -(p - t / 2);
    std::vector<decoPiece> gaps;
    for (const Glyph& g : trimmed) {
      if (!g.Font || !skipsInk(characterOf(l, g))) continue;
      inkExtent e = m.inkInBand(*g.Font, g.ID, lo, hi);
      if (e.ink()) gaps.push_back({g.X + e.from - t, g.X + e.to + t});
    }
    pieces = cutGaps(std::move(gaps), x0, x1, 0.75f * t);
  }

  float device = (r.line->Baseline + r.y - r.shift) * r.scale;
  // Rounds up to a whole pixel, forgiving float noise: 32.0005 stays 32, 32.3 becomes 33.
  auto baseline = static_cast<float>(std::ceil(static_cast<double>(device) - 0.001));
  std::vector<Stroke> strokes;
  strokes.reserve(pieces.size());
  for (const decoPiece& piece : pieces) {
    strokes.push_back(Stroke{.X0 = (r.x + piece.a) * r.scale,
                             .X1 = (r.x + piece.b) * r.scale,
                             .Top = baseline + r.scale * (p - t / 2),
                             .Bottom = baseline + r.scale * (p + t / 2)});
  }
  return strokes;
}

bool skipsInk(char32_t r) { return !detail::isWhiteSpace(r) && !detail::isHanKanaOrHangul(r); }

std::vector<decoPiece> cutGaps(std::vector<decoPiece> gaps, float x0, float x1, float minLength) {
  std::stable_sort(gaps.begin(), gaps.end(),
                   [](const decoPiece& a, const decoPiece& b) { return a.a < b.a; });
  std::vector<decoPiece> pieces;
  float cur = x0;
  for (const decoPiece& gap : gaps) {
    if (cur < gap.a) {
      decoPiece piece{cur, std::min(x1, gap.a)};
      if (piece.b - piece.a > minLength) pieces.push_back(piece);
    }
    // max keeps a gap nested in an earlier one from moving cur back: after 2 to 5, a gap 3 to 4
    // leaves it at 5.
    cur = std::max(cur, gap.b);
    if (cur >= x1) break;
  }
  if (x1 - cur > minLength) pieces.push_back({cur, x1});
  return pieces;
}

}  // namespace orvo::text
