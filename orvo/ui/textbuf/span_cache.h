#pragma once

// The per-element cache behind rich text. An element's spans are turned
// into what layout needs (the joined text and the text system's span
// string, which is part of the layout cache key) and what painting needs
// (the text system's run ends, to find each glyph's span). Both are kept in
// the element's state and rebuilt only when a field that matters for layout
// changes, so an unchanged rich-text element allocates nothing per frame
// and a colour-only change keeps its layout.
//
// Thread contract: main (UI) thread only, like the state that owns it.

#include <array>
#include <span>
#include <string>
#include <vector>

#include "orvo/internal/text/params.h"
#include "orvo/ui/textbuf/span.h"

namespace orvo::ui {

struct spanCache {
  std::string text;                // the spans' texts joined
  std::vector<text::Span> styles;  // the text system's runs, index-aligned with the spans
  std::string key;                 // the span string of styles
  bool paints = false;             // some span needs painting of its own
  std::vector<Span> inlineSpans;   // the spans made from an element's inline children

  // The joined texts; text is kept (and nothing allocated) while the
  // pieces still spell it. Valid until the next join.
  const std::string& join(std::span<const Span> spans);
  // Refreshes paints, and styles and key when a layout field changed.
  void update(std::span<const Span> spans);
};

// The text system's run of s, ending at rune end.
text::Span textSpanOf(const Span& s, int64_t end);
// The text system's runs of the spans: each ends after the runes of all
// texts up to and including its own (an invalid UTF-8 byte is one rune).
std::vector<text::Span> textSpansOf(std::span<const Span> spans);
// The span string of the spans, without any cache; empty spans give "".
std::string encodeSpans(std::span<const Span> spans);
// Whether any span needs painting of its own: a colour, a decoration, a
// background, an outline or a shadow.
bool spansPaint(std::span<const Span> spans);

}  // namespace orvo::ui

namespace orvo::ui {

// The engine's small memory of measured spans: measuring and then drawing
// the same spans at the same width (a drag image, a tooltip sized to its
// text) joins the texts and encodes the spans once; the text system's own
// layout cache then serves the layout. Eight entries, overwritten in turn.
struct measureRing {
  struct entry {
    std::vector<Span> spans;
    text::Params params;
  };
  std::array<entry, 8> measured;
  int nextMeasured = 0;  // the entry written next

  // The layout request of spans at width over the base style: a stored one
  // when an entry has the same width, style and spans (field by field),
  // else a new one stored in the next entry. Valid until the ring's next
  // miss.
  const text::Params& params(const text::Style& style, std::span<const Span> spans, float width);
};

}  // namespace orvo::ui
