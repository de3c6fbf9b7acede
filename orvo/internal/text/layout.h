#pragma once

// A Layout is the result of laying out one Params: lines of positioned glyphs
// in layout coordinates (x right, y down, origin at the layout's top left),
// plus the caret, hit-test and selection queries a text editor asks of it.
//
//   std::shared_ptr<const Layout> l = System::Shared().Layout(p);
//   CaretBox c = l->CaretAt({.Index = 3});
//   std::vector<Rect> rects = l->Selection(2, 7);
//
// Text positions are rune indices into Runes. The logical model (Caret,
// IndexAt, LineAt) maps each offset to one x; the visual model (CaretAt,
// PositionAt, MoveCaret) works with a CaretPosition, so that an offset where
// directions change, or a soft wrap, has two places.
//
// Ownership and threads: the System hands out layouts as shared, read-only
// values that its cache and other callers may hold too. The only state filled
// after a layout is made are the per-line caret caches, which the queries fill
// without a lock: query one layout from one thread at a time (the UI thread).

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "orvo/internal/text/font.h"
#include "orvo/internal/text/params.h"
#include "orvo/internal/text/values.h"

namespace orvo::text {

struct Glyph {
  const text::Font* Font = nullptr;  // kept alive by the Layout or run holding the glyph
  uint32_t ID = 0;                   // 0 for an inline object
  float Size = 0;                    // size of its run's font
  float X = 0;                       // pen x
  float Y = 0;                       // baseline y, shifts and offsets included
  float Advance = 0;
  // The flags fill the room before Cluster's alignment: a record of 48 bytes
  // rather than 56, which every layout copies by the paragraph.
  bool RTL = false;
  bool Object = false;  // placeholder of an inline object
  int64_t Cluster = 0;  // first rune of its cluster; the line's End for a mark glyph
  int64_t Runes = 0;    // runes in its cluster, at least 1 in a Line
};
static_assert(sizeof(Glyph) <= 48);

// One visual caret stop of a line.
struct caretStop {
  CaretPosition position;
  float x = 0;
  int arrival = 0;  // -1 left edge of its cluster, +1 right edge, 0 inside or uncovered
};

struct Line {
  float X = 0;         // left edge of the content
  float Y = 0;         // top
  float Width = 0;     // advances without trailing white space, plus padding
  float Height = 0;    // max(line height, Ascent + Descent)
  float Baseline = 0;  // Y + (Height - Ascent - Descent) / 2 + Ascent
  float Ascent = 0;
  float Descent = 0;
  int64_t Start = 0;  // first rune
  int64_t End = 0;    // rune after the line; at least the next line's Start
  bool RTL = false;   // the paragraph's direction
  std::vector<Glyph> Glyphs;

  // Package-private: caret caches filled on first query, and the padding that
  // span padding added to Width.
  mutable std::vector<float> carets;
  mutable std::vector<caretStop> stops;
  mutable std::vector<float> upstream;
  float padding = 0;

  // The logical caret x of every offset from Start to End, built when empty.
  const std::vector<float>& lineCarets() const;
};

// A caret: x, the top of its line and the line's height.
struct CaretBox {
  float X = 0;
  float Y = 0;
  float Height = 0;
  bool operator==(const CaretBox&) const = default;
};

// Whether a selection runs on past the last rune (so that the last line gets
// its newline box).
enum class ToEnd : bool { No = false, Yes = true };

struct Layout {
  text::Params Params;  // the request exactly as given
  std::vector<char32_t> Runes;
  std::vector<Line> Lines;  // top to bottom
  float Width = 0;          // widest line, the first-line indent counted
  float Height = 0;         // sum of the line heights
  bool Truncated = false;   // cut at MaxLines, ending with the ellipsis mark

  // Package-private: grapheme boundaries filled by the first visual query, and
  // the fonts the glyphs point at.
  mutable std::vector<int64_t> boundaries;
  std::vector<std::shared_ptr<const Font>> fonts;
  // Package-private: Params.Spans decoded by the first decoration of a line
  // (decorate.cpp), which reads it under the text system's lock.
  mutable std::optional<std::vector<Span>> decorSpans;
  // Package-private: the lines the caret and selection queries have looked
  // at to find an offset's or a range's lines, the work a test holds them to.
  mutable uint64_t linesRead = 0;

  // Logical carets (caret.cpp). An out-of-range index is clamped; an empty
  // layout answers zeros.
  int LineAt(int64_t index) const;
  CaretBox Caret(int64_t index) const;
  int64_t IndexAt(float x, float y) const;

  // Visual carets (caret.cpp).
  CaretBox CaretAt(CaretPosition pos) const;
  CaretPosition PositionAt(float x, float y) const;
  // One visual stop left (step < 0) or right (step > 0), crossing lines.
  CaretPosition MoveCaret(CaretPosition pos, int step) const;

  // Selection rectangles of the runes between a and b in any order, appended
  // to rects (selection.cpp); each hard break inside the selection adds a
  // newline box a third of the font size wide.
  std::vector<Rect> AppendSelection(std::vector<Rect> rects, int64_t a, int64_t b,
                                    ToEnd toEnd) const;
  std::vector<Rect> Selection(int64_t a, int64_t b) const;
  std::vector<Rect> SelectionOn(int64_t a, int64_t b, ToEnd toEnd) const;
  std::vector<Rect> SelectionVisual(int64_t a, int64_t b, ToEnd toEnd) const;
  // The logical ranges the visual stretch between two carets covers: sorted,
  // merged, never overlapping.
  std::vector<Range> SelectionRanges(CaretPosition a, CaretPosition b) const;

  // Package-private (caret.cpp).
  int caretLine(CaretPosition pos) const;
  const std::vector<caretStop>& visualStops(int row) const;
};

}  // namespace orvo::text
