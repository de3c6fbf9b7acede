#pragma once

// Rich text: text made of styled runs (Span). A rich-text element shows a
// list of spans; draw callbacks lay out, measure and draw spans directly.
// Spans matter twice: layout needs their font fields packed into the text
// system's span string (part of the layout cache key), and painting needs
// each glyph's span for its colour, background and decorations.
//
// Entry points for other parts of the toolkit (lists, motion, markdown):
//   coreRichText(c, spans)  makes a rich-text element under the current parent;
//   textSpans(e)            the span string of e's layout request;
//   paintSpans(e, out)      what text painting needs of e's spans;
//   measureSpans(...)       the size of spans laid out at a width;
//   measureSpansOnce(...)   the same, not kept in the text system's cache;
//   measureSpansWidth(...)  the one-line width alone, from shaping only;
//   spanRuns(...)           the glyph runs of one span on a line.
//
//   ui::RichText(ctx, {{.Text = "Hello, "}, {.Text = "world", .Weight = 700}});
//
// Thread contract: UI thread only.

#include <functional>
#include <span>
#include <string>
#include <utility>

#include "orvo/ui/core/node.h"
#include "orvo/ui/textbuf/span.h"

namespace orvo::text {
struct Layout;
struct Line;
}  // namespace orvo::text

namespace orvo::ui {

class context;
class engine;
class Painter;
struct Theme;
struct textStyle;

// A text element showing spans: its text is the joined texts (kept in its
// state's span cache), its spans the list.
node* coreRichText(context& c, std::span<const Span> spans);
// The span string e's layout request carries: empty for plain text, else
// computed once per build from e's state's span cache. A text element with
// inline children has its spans made from them first (`inlineSpans` slot).
// The layout memo asks for it for every text element, and most are plain:
// their answer is inline, the rest is spansFromRuns.
const std::string& spansFromRuns(node& e);
inline const std::string& textSpans(node& e) {
  if (e.first == nullptr && e.spans.empty()) return e.rare().spansKey;
  return spansFromRuns(e);
}
// The span paint of e: false when e has no spans or none of them needs
// painting of its own (e is then painted in its own style). out stays
// valid while e and its state do, until the next build.
bool paintSpans(const node& e, spanPaint& out);
// Fills `inlineSpans`; called by the part of the toolkit that merges a text
// element's inline children into spans.
void setInlineSpans(std::function<void(node& e)> fn);

// The width and height of spans laid out at most width wide over the
// theme's font and size; nothing is drawn.
std::pair<float, float> measureSpans(engine& rt, const Theme& theme, float width,
                                     std::span<const Span> spans);
// The same size from the same layout request, laid out by the text system
// without its cache: for many texts each measured once (the cells of a long
// table), which would otherwise push the layouts that show out of it.
std::pair<float, float> measureSpansOnce(engine& rt, const Theme& theme, float width,
                                         std::span<const Span> spans);
// The width measureSpans gives at width 0 (one line), as the text system's
// natural width: spans of one line are shaped and their advances added up
// without a layout being made or kept; one span of printable ASCII is added
// up from the engine's advances where it gives them (text::System::RunWidth).
float measureSpansWidth(engine& rt, const Theme& theme, std::span<const Span> spans);

// Calls f(x0, x1, span, first, end) for each run of consecutive glyphs of
// line that belong to one span: x0 is the smallest glyph X, x1 the largest
// X + Advance, [first, end) the run's glyph indices; span is -1 for glyphs
// past the last span.
void spanRuns(const spanPaint& sp, const text::Line& line,
              const std::function<void(float x0, float x1, int span, int first, int end)>& f);
// The run backgrounds and decorations of line li of a layout at (x, y); the
// paint pass's rich-text slots.
void runBackgrounds(Painter& p, const spanPaint& sp, const text::Layout& l, int li, float x,
                    float y);
void runDecorations(Painter& p, const spanPaint& sp, const text::Layout& l, int li, float x,
                    float y, Color colour, const textStyle& style);

// Fills the paint pass's rich-text slots; called by the first rich text.
void installRichText();

}  // namespace orvo::ui
