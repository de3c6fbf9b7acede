/*
 * Shapes the hyphen shown at a soft-hyphen break, measures a line that would show it, and rewrites
 * a line's glyph lists so that its soft hyphens become a hyphen or a zero-width glyph. The hyphen
 * glyphs are shaped on first use and cached by span index; measuring and placing read the same
 * cache, so both work with the same advance. place edits copies of the runs, uses inVisualOrder to
 * put a shown hyphen among its neighbours, and leaves the given line unchanged.
 */
#include "orvo/internal/text/lines/hyphens.h"

#include <algorithm>
#include <limits>

#include "orvo/internal/text/lines/paragraph.h"
#include "orvo/internal/text/unicode/boundaries.h"

namespace orvo::text {
namespace {

constexpr char32_t kSoftHyphen = 0xAD;

bool isSoftHyphen(std::span<const char32_t> runes, int64_t c) {
  return c >= 0 && c < std::ssize(runes) && runes[static_cast<size_t>(c)] == kSoftHyphen;
}

}  // namespace

hyphens::hyphens(text::engine& engine, Style base, std::vector<Span> paraSpans)
    : e(&engine), style(std::move(base)), spans(std::move(paraSpans)) {}

bool hyphens::opportunity(std::span<const char32_t> runes, int64_t pos) {
  // The table covers the paragraph, so pos counts from the paragraph start, not from a line. A
  // position outside the table is no opportunity.
  if (!opps) opps = lineBreaks(seg, {}, runes);
  if (pos < 0 || pos >= std::ssize(*opps)) return false;
  return (*opps)[static_cast<size_t>(pos)];
}

const std::vector<Glyph>& hyphens::at(int64_t pos) {
  // An index at or past the span count selects the base style.
  int64_t k = detail::spanIndex(spans, pos);
  if (auto it = glyphs.find(k); it != glyphs.end()) return it->second;
  Style s = k < std::ssize(spans) ? detail::spanStyle(style, spans[static_cast<size_t>(k)]) : style;
  const char32_t hyphen[] = {U'-'};
  std::vector<Glyph> shaped;
  // Shaped left to right at width 0, so it does not wrap; glyphsAt sets the real direction later.
  for (const shapedLine& line : e->shape(hyphen, s, {}, 0, /*rtl=*/false, /*noBreakWords=*/false)) {
    for (const shapedRun& run : line.runs) {
      if (run.font && std::find(fonts_.begin(), fonts_.end(), run.font) == fonts_.end()) {
        fonts_.push_back(run.font);
      }
      shaped.insert(shaped.end(), run.glyphs.begin(), run.glyphs.end());
    }
  }
  // A std::map keeps its elements in place when others are added, so the returned reference
  // survives later calls for other spans.
  return glyphs.emplace(k, std::move(shaped)).first->second;
}

float hyphens::lineWidth(int64_t, int64_t, std::span<const shapedRun> runs,
                         std::span<const char32_t> runes, int64_t pos) {
  float width = 0;
  // The hyphen is added and the advance of each soft hyphen left out, since place gives the others
  // no width. With letters of 10, a space of 5 and a hyphen of 10, "ab cd" plus a soft hyphen
  // measures 45 + 10 = 55.
  for (const Glyph& g : at(pos)) width += g.Advance;
  for (const shapedRun& run : runs) {
    for (const Glyph& g : run.glyphs) {
      if (!isSoftHyphen(runes, g.Cluster)) width += g.Advance;
    }
  }
  return width;
}

std::vector<Glyph> hyphens::glyphsAt(int64_t pos, bool rtl, float x) {
  std::vector<Glyph> out = at(pos);
  for (Glyph& g : out) {
    g.X += x;
    // The cached glyphs carry positions of the one-rune hyphen text. The copies take the soft
    // hyphen's own rune position, by which inVisualOrder finds them.
    g.Cluster = pos;
    g.RTL = rtl;
  }
  return out;
}

shapedLine hyphens::place(const shapedLine& line, std::span<const char32_t> runes, bool hyphenate,
                          bool rtl, detail::shapedStore& store) {
  bool any = hyphenate;
  for (const shapedRun& run : line.runs) {
    for (const Glyph& g : run.glyphs) any = any || isSoftHyphen(runes, g.Cluster);
  }
  if (!any) return line;

  std::vector<std::vector<Glyph>> work;
  work.reserve(line.runs.size());
  for (const shapedRun& run : line.runs) work.emplace_back(run.glyphs.begin(), run.glyphs.end());

  int64_t last = line.end - 1;
  bool hyphenated = false;
  bool foundLast = false;
  for (size_t r = 0; r < work.size(); r++) {
    // The run is written out afresh as it is read: replacing a soft hyphen's
    // glyphs in the list itself moved every glyph after them, twice, so that
    // a line of many soft hyphens cost the square of its length.
    std::vector<Glyph>& in = work[r];
    std::vector<Glyph> out;
    out.reserve(in.size());
    for (size_t j = 0; j < in.size();) {
      int64_t c = in[j].Cluster;
      if (!isSoftHyphen(runes, c)) {
        out.push_back(in[j]);
        glyphsMoved++;
        j++;
        continue;
      }
      // Neighbouring glyphs of one cluster are replaced together, with their summed advance.
      size_t q = j + 1;
      while (q < in.size() && in[q].Cluster == c) q++;
      float minX = std::numeric_limits<float>::infinity();
      float sumAdvance = 0;
      for (size_t k = j; k < q; k++) {
        minX = std::min(minX, in[k].X);
        sumAdvance += in[k].Advance;
      }
      bool dir = in[j].RTL;

      std::vector<Glyph> replacement;
      float width = 0;
      if (c == last) foundLast = true;
      if (hyphenate && c == last) {
        replacement = glyphsAt(c, dir, minX);
        for (const Glyph& g : replacement) width += g.Advance;
        hyphenated = true;
      } else {
        // Without a font or an advance nothing is drawn, but the rune keeps a glyph at its
        // position.
        replacement.push_back(Glyph{.X = minX, .RTL = dir, .Cluster = c});
      }

      // Glyphs right of the middle of the soft hyphen close up, or open up
      // for the hyphen: those of the other runs, and of this one those
      // written out and those still to read.
      float delta = width - sumAdvance;
      // A soft hyphen 6 wide at x 20 that becomes invisible gives delta -6 and middle 23, so a
      // glyph at 26 moves to 20. Shown as a hyphen 10 wide, it gives delta 4 and the same glyph
      // moves to 30.
      if (delta != 0) {
        float middle = minX + sumAdvance * 0.5f;
        auto shift = [&](Glyph& g) {
          if (g.X >= middle) g.X += delta;
        };
        for (size_t rr = 0; rr < work.size(); rr++) {
          if (rr == r) continue;
          for (Glyph& g : work[rr]) shift(g);
        }
        // The replacement is not in out yet, so it is not shifted by its own width.
        for (Glyph& g : out) shift(g);
        for (size_t k = q; k < in.size(); k++) shift(in[k]);
      }
      out.insert(out.end(), replacement.begin(), replacement.end());
      glyphsMoved += replacement.size();
      j = q;
    }
    in = std::move(out);
  }

  // The engine gave the soft hyphen at the line end no glyph: show the hyphen
  // anyway, at the line's end edge.
  if (hyphenate && !foundLast && !work.empty()) {
    float minX = std::numeric_limits<float>::infinity();
    float maxRight = -std::numeric_limits<float>::infinity();
    for (const std::vector<Glyph>& glyphs : work) {
      for (const Glyph& g : glyphs) {
        minX = std::min(minX, g.X);
        maxRight = std::max(maxRight, g.X + g.Advance);
      }
    }
    float advance = 0;
    for (const Glyph& g : at(last)) advance += g.Advance;
    float x = 0;
    // For glyphs from 0 to 40 and a hyphen 10 wide, x is 40 left to right and -10 right to left. A
    // line without glyphs leaves maxRight below minX, and x stays 0.
    if (maxRight >= minX) x = rtl ? minX - advance : maxRight;
    size_t target = work.size() - 1;
    for (size_t r = 0; r < line.runs.size(); r++) {
      // The hyphen joins the run that holds the last rune, or the last run when none does.
      if (line.runs[r].start <= last && last < line.runs[r].end) target = r;
    }
    std::vector<Glyph> hyphen = glyphsAt(last, rtl, x);
    work[target].insert(work[target].end(), hyphen.begin(), hyphen.end());
    hyphenated = true;
  }
  // The hyphen was written where its rune stood or at the end of a list, which in right-to-left
  // text need not be its place from left to right.
  if (hyphenated) detail::inVisualOrder(work, last);

  std::vector<shapedRun> runs(line.runs.begin(), line.runs.end());
  for (size_t r = 0; r < runs.size(); r++) runs[r].glyphs = store.keep(std::move(work[r]));
  shapedLine out = line;
  out.runs = store.keep(std::move(runs));
  return out;
}

namespace detail {

void inVisualOrder(std::vector<std::vector<Glyph>>& runs, int64_t pos) {
  std::vector<Glyph> removed;
  for (std::vector<Glyph>& glyphs : runs) {
    size_t kept = 0;
    for (const Glyph& g : glyphs) {
      if (g.Cluster == pos) {
        removed.push_back(g);
      } else {
        glyphs[kept++] = g;
      }
    }
    // Kept glyphs are packed to the front in their old order, then the tail is cut off.
    glyphs.resize(kept);
  }
  if (removed.empty()) return;
  float x = std::numeric_limits<float>::infinity();
  for (const Glyph& g : removed) x = std::min(x, g.X);
  for (std::vector<Glyph>& glyphs : runs) {
    for (size_t k = 0; k < glyphs.size(); k++) {
      // Strictly greater, so a glyph at the same x stays before the moved ones. The moved glyphs
      // may end up in a different run from the one they came from.
      if (glyphs[k].X > x) {
        glyphs.insert(glyphs.begin() + static_cast<ptrdiff_t>(k), removed.begin(), removed.end());
        return;
      }
    }
  }
  runs.back().insert(runs.back().end(), removed.begin(), removed.end());
}

}  // namespace detail
}  // namespace orvo::text
