/*
 * Shapes a text once and answers caret, hit-test, boundary and selection queries about the result
 * in UTF-16 offsets. The shaped layout counts in runes, so offsets go in through runeAt, which
 * also snaps them to grapheme clusters, and results come out through unitsAt. The constructor
 * builds the two tables these rely on, and nothing here changes them afterwards. Queries take the
 * lock because the shaped layout fills caches while it is being read. The lock is not recursive,
 * so a method holding it must not call another that takes it.
 */
#include "orvo/ui/text/text_layout.h"

#include <algorithm>

#include "base/utf8.h"
#include "orvo/internal/text/layout.h"
#include "orvo/internal/text/params.h"
#include "orvo/internal/text/system.h"
#include "orvo/internal/text/unicode/boundaries.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/paint/paint.h"
#include "orvo/ui/textbuf/span_cache.h"

namespace orvo::ui {
namespace {

// The text system's alignment, as for text elements.
text::Align systemAlign(int align, bool rtl) {
  if (align == 1) return text::AlignCenter;
  // Start and end follow the reading direction: in right-to-left text start is the right edge and
  // end the left.
  if (!rtl) return align == 2 ? text::AlignEnd : text::AlignStart;
  return align == 2 ? text::AlignLeft : text::AlignRight;
}

}  // namespace

TextLayout::TextLayout(std::shared_ptr<text::Layout> shaped, std::vector<Span> given)
    : l(std::move(shaped)), spans(std::move(given)) {
  // One entry per rune holds the offset where it begins, plus a last entry for the total length.
  // "x", an emoji outside the BMP and "y" give 0, 1, 3, 4. Empty text still gives a single 0, so
  // units.back() is valid.
  units.reserve(l->Runes.size() + 1);
  int at = 0;
  for (char32_t r : l->Runes) {
    units.push_back(at);
    at += base::UTF16Len(r);
  }
  units.push_back(at);
  text::Boundaries b;
  b.Reset(l->Runes);
  boundaries = b.GraphemeOffsets().value_or(std::vector<int64_t>{0});
  if (!spans.empty()) styles = textSpansOf(spans);
}

TextLayout::~TextLayout() = default;

int TextLayout::unitsAt(int64_t rune) const {
  return units[static_cast<size_t>(std::clamp<int64_t>(rune, 0, std::ssize(units) - 1))];
}

// Converts in two steps: UTF-16 offset to rune, then rune to cluster boundary, both leaning the
// way up says. With units 0, 1, 3, 4, offset 2 finds the entry 3 at rune 2; going down steps back
// to rune 1, going up stays at 2. The clamp keeps the first search from running off the table.
int TextLayout::runeAt(int offset, bool up) const {
  offset = std::clamp(offset, 0, units.back());
  auto hit = std::lower_bound(units.begin(), units.end(), offset);
  int64_t rune = hit - units.begin();
  if (*hit != offset && !up) rune--;  // inside a surrogate pair
  auto b = std::lower_bound(boundaries.begin(), boundaries.end(), rune);
  if (b != boundaries.end() && *b == rune) return static_cast<int>(rune);
  if (up) return static_cast<int>(b != boundaries.end() ? *b : boundaries.back());
  return static_cast<int>(b != boundaries.begin() ? *(b - 1) : 0);
}

std::pair<float, float> TextLayout::Size() const {
  std::lock_guard lock(mu);
  return {l->Width, l->Height};
}

std::vector<TextLine> TextLayout::Lines() const {
  std::lock_guard lock(mu);
  std::vector<TextLine> out;
  out.reserve(l->Lines.size());
  for (const text::Line& line : l->Lines) {
    out.push_back({{line.X, line.Y, line.Width, line.Height},
                   line.Baseline,
                   line.Ascent,
                   line.Descent,
                   unitsAt(line.Start),
                   unitsAt(line.End),
                   line.RTL});
  }
  return out;
}

std::vector<TextObject> TextLayout::Objects() const {
  std::lock_guard lock(mu);
  std::vector<TextObject> out;
  for (const text::Line& line : l->Lines) {
    for (const text::Glyph& g : line.Glyphs) {
      if (!g.Object) continue;
      float height = 0, descent = 0, shift = 0;
      // Styles are searched in order, so the first one ending after the glyph's cluster is the one
      // that covers it. The box then runs from the object's height above the shifted baseline to
      // its descent below: baseline 20, shift 0, height 12 and descent 3 give a top of 8 and a
      // height of 15.
      for (const text::Span& s : styles) {
        if (s.End > g.Cluster) {
          height = s.ObjectHeight;
          descent = s.ObjectDescent;
          shift = s.BaselineShift;
          break;
        }
      }
      out.push_back(
          {unitsAt(g.Cluster), {g.X, line.Baseline - shift - height, g.Advance, height + descent}});
    }
  }
  return out;
}

scene::Rect TextLayout::Caret(int offset) const {
  std::lock_guard lock(mu);
  text::CaretBox c = l->Caret(runeAt(offset, false));
  return {c.X, c.Y, 1, c.Height};
}

scene::Rect TextLayout::CaretAt(int offset, uint8_t affinity) const {
  std::lock_guard lock(mu);
  text::CaretBox c = l->CaretAt({runeAt(offset, false), affinity});
  return {c.X, c.Y, 1, c.Height};
}

TextPosition TextLayout::PositionAt(float x, float y) const {
  std::lock_guard lock(mu);
  text::CaretPosition p = l->PositionAt(x, y);
  return {unitsAt(p.Index), p.Affinity};
}

// Takes no lock itself, since PositionAt does and locking twice on one thread would deadlock.
int TextLayout::IndexAt(float x, float y) const { return PositionAt(x, y).Offset; }

TextPosition TextLayout::MoveCaret(int offset, uint8_t affinity, int direction) const {
  std::lock_guard lock(mu);
  // The place comes back exactly as given here, neither clamped nor snapped.
  if (direction == 0 || l->Lines.empty()) return {offset, affinity};
  text::CaretPosition p = l->MoveCaret({runeAt(offset, false), affinity}, direction);
  return {unitsAt(p.Index), p.Affinity};
}

int TextLayout::PreviousBoundary(int offset) const {
  std::lock_guard lock(mu);
  // Snapping down first means an offset inside a cluster counts as that cluster's start. In "a"
  // followed by an 8-unit family emoji, offset 4 becomes 1, so the previous boundary is 0, not 1,
  // while NextBoundary gives 9.
  int64_t r = runeAt(offset, false);
  auto b = std::lower_bound(boundaries.begin(), boundaries.end(), r);
  return b == boundaries.begin() ? 0 : unitsAt(*(b - 1));
}

int TextLayout::NextBoundary(int offset) const {
  std::lock_guard lock(mu);
  int64_t r = runeAt(offset, false);
  auto b = std::upper_bound(boundaries.begin(), boundaries.end(), r);
  return b == boundaries.end() ? units.back() : unitsAt(*b);
}

std::vector<platform::TextRange> TextLayout::SelectionRanges(int anchor, uint8_t anchorAffinity,
                                                             int caret,
                                                             uint8_t caretAffinity) const {
  std::lock_guard lock(mu);
  std::vector<platform::TextRange> out;
  for (const text::Range& r : l->SelectionRanges({runeAt(anchor, false), anchorAffinity},
                                                 {runeAt(caret, false), caretAffinity})) {
    out.push_back({unitsAt(r.Start), unitsAt(r.End)});
  }
  return out;
}

std::vector<scene::Rect> TextLayout::SelectionRects(
    std::span<const platform::TextRange> ranges) const {
  std::lock_guard lock(mu);
  std::vector<scene::Rect> out;
  for (const platform::TextRange& r : ranges) {
    // A range may be given backwards, hence min and max. Rounding the low end down and the high
    // end up makes a range that cuts into a cluster cover all of it.
    int lo = runeAt(std::min(r.Start, r.End), false);
    int hi = runeAt(std::max(r.Start, r.End), true);
    out = l->AppendSelection(std::move(out), lo, hi, text::ToEnd::No);
  }
  return out;
}

void TextLayout::paint(Painter& p, float x, float y, Color colour) const {
  std::lock_guard lock(mu);
  textStyle style;
  style.size = l->Params.Style.FontSize();
  style.color = colour;
  // Only pointers are passed, to two lists that describe the same runs; both belong to this layout
  // and outlive the call. The lock stays held while the painter reads the shaped layout.
  spanPaint sp{&spans, &styles};
  bool withSpans = !spans.empty() && spansPaint(spans);
  p.textLayout(*l, withSpans ? &sp : nullptr, x, y, colour, style);
}

void Painter::TextLayout(const ui::TextLayout* l, float x, float y, Color colour) {
  if (l != nullptr) l->paint(*this, x, y, colour);
}

std::shared_ptr<TextLayout> shapeTextAligned(text::System& sys, std::string_view content,
                                             std::span<const Span> spans, const Font& font,
                                             const TextParagraph& para) {
  text::Params p;
  p.KeepSpaces = true;
  p.Text = std::string(content);
  p.Style.Family = font.Family;
  p.Style.Size = font.Size;
  p.Style.Weight = font.Weight;
  p.Style.Italic = font.Italic;
  p.Style.LineHeight = font.LineHeight;
  p.Style.Features = font.Features;
  p.Style.Lang = font.Lang;
  p.Width = para.Width;
  p.Spans = encodeSpans(spans);
  p.RTL = para.Direction == 1;
  p.Align = systemAlign(para.Align, p.RTL);
  p.Justify = para.Justify;
  p.Indent = para.Indent;
  p.NoBreakWords = para.NoBreakWords;
  p.Balance = para.Balance;
  p.Pretty = para.Pretty;
  if (para.Justify) sys.UseJustify();
  if (para.Pretty) sys.UsePretty();
  std::shared_ptr<const text::Layout> shaped = sys.Layout(p);
  // A copy of its own: the cached layout fills its caret caches without a
  // lock, and other callers of the text system may query it meanwhile.
  auto own = shaped != nullptr ? std::make_shared<text::Layout>(*shaped)
                               : std::make_shared<text::Layout>();
  // The spans are copied because the argument is only a view of the caller's storage, while the
  // kept layout needs them again whenever it paints.
  return std::make_shared<TextLayout>(std::move(own),
                                      std::vector<Span>(spans.begin(), spans.end()));
}

std::shared_ptr<TextLayout> ShapeText(std::string_view text, std::span<const Span> spans,
                                      const Font& font, const TextParagraph& paragraph) {
  return shapeTextAligned(text::System::Shared(), text, spans, font, paragraph);
}

}  // namespace orvo::ui
