#pragma once

// TextLayout: a shaped block of text that application code keeps and
// queries outside the element tree (carets, hit tests, grapheme boundaries,
// selections, lines) and draws with Painter::TextLayout inside a custom
// paint callback.
//
//   std::shared_ptr<TextLayout> l = ShapeText("typed", {}, {.Size = 14}, {});
//   scene::Rect caret = l->Caret(5);
//
// Offsets are UTF-16 code units, as in the input methods' interfaces; every
// offset is clamped to the text and snapped to a grapheme-cluster boundary
// (down for carets and range starts, up for range ends).
//
// Thread contract: a layout is immutable once made and every query holds
// its lock, so one layout may be queried from several threads.

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "orvo/internal/platform/text_input.h"
#include "orvo/internal/scene/geometry.h"
#include "orvo/ui/style/color.h"
#include "orvo/ui/textbuf/span.h"

namespace orvo::text {
struct Layout;
struct Span;
class System;
}  // namespace orvo::text

namespace orvo::ui {

class Painter;

// The style a text is shaped in; the first seven fields take part in
// shaping.
struct Font {
  std::string Family;
  float Size = 0;  // points; not greater than 0 means 14
  int Weight = 0;
  bool Italic = false;
  std::string Features;
  std::string Lang;
  float LineHeight = 0;  // multiple of the size; 0: natural
  bool Thicken = false;
  bool Antialiased = false;
};

// How the text is broken into lines and placed.
struct TextParagraph {
  float Width = 0;    // wrap width; not greater than 0: no wrapping
  int Align = 0;      // 0 start, 1 centre, 2 end
  int Direction = 0;  // 1 right to left, otherwise left to right
  bool Justify = false;
  float Indent = 0;
  bool NoBreakWords = false;
  bool Balance = false;
  bool Pretty = false;
};

// An inline object's character and its box in layout coordinates.
struct TextObject {
  int Index = 0;
  scene::Rect Box;
};

struct TextLine {
  scene::Rect Box;
  float Baseline = 0, Ascent = 0, Descent = 0;
  int Start = 0, End = 0;  // UTF-16 offsets
  bool RTL = false;
};

// A caret place: an offset and the side it leans to where one offset has
// two places (a line break, a change of direction).
struct TextPosition {
  int Offset = 0;
  uint8_t Affinity = 0;  // 0 downstream, 1 upstream
  friend bool operator==(const TextPosition&, const TextPosition&) = default;
};

class TextLayout {
 public:
  // Use ShapeText.
  TextLayout(std::shared_ptr<text::Layout> l, std::vector<Span> spans);
  ~TextLayout();

  std::pair<float, float> Size() const;
  std::vector<TextLine> Lines() const;
  std::vector<TextObject> Objects() const;
  // The caret rectangle (1 point wide) at the offset, snapped down.
  scene::Rect Caret(int offset) const;
  scene::Rect CaretAt(int offset, uint8_t affinity) const;
  TextPosition PositionAt(float x, float y) const;
  int IndexAt(float x, float y) const;
  // One visual caret stop left (direction < 0) or right (> 0).
  TextPosition MoveCaret(int offset, uint8_t affinity, int direction) const;
  int PreviousBoundary(int offset) const;
  int NextBoundary(int offset) const;
  // The visual selection between two places, as logical ranges.
  std::vector<platform::TextRange> SelectionRanges(int anchor, uint8_t anchorAffinity, int caret,
                                                   uint8_t caretAffinity) const;
  std::vector<scene::Rect> SelectionRects(std::span<const platform::TextRange> ranges) const;

  // Draws the layout with its top left at (x, y).
  void paint(Painter& p, float x, float y, Color colour) const;

 private:
  // The rune at a UTF-16 offset, snapped to a grapheme boundary.
  int runeAt(int offset, bool up) const;
  int unitsAt(int64_t rune) const;

  mutable std::mutex mu;
  std::shared_ptr<text::Layout> l;
  std::vector<int> units;
  std::vector<int64_t> boundaries;
  std::vector<Span> spans;
  std::vector<text::Span> styles;
};

// Shapes text in the font, with spans (whose texts spell the text) styling
// its runs; through the process's text system.
std::shared_ptr<TextLayout> ShapeText(std::string_view text, std::span<const Span> spans,
                                      const Font& font, const TextParagraph& paragraph);
// The same through a given text system.
std::shared_ptr<TextLayout> shapeTextAligned(text::System& sys, std::string_view text,
                                             std::span<const Span> spans, const Font& font,
                                             const TextParagraph& paragraph);

}  // namespace orvo::ui
