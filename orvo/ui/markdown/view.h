#pragma once

// The markdown view: turns a markdown text into toolkit elements during a
// window's build pass. Call it every frame with the whole current text; the
// view keeps, in the element state of its outer column, the incremental
// document, the resolved theme, one cached rich text per block, the
// footnote numbers, the reveal and the table widths, so that text appended
// at the end reparses only its tail and rebuilds only the blocks that
// changed, while any other change resets the caches.
//
// A long answer is built in runs of top-level blocks: only the runs near
// what the window shows (from where the column lay in the last frame, and
// ahead of a scroll), those a selection or a scroll request reaches, and
// the first and the last are built; every other stretch is one empty box of
// the runs' heights, laid out when they were last built or estimated from
// their text. A frame's work follows what changed and what comes into view,
// not the answer's length.
//
//   markdown::Options opts;  // keep one value for as long as the view lives
//   opts.Theme = &theme;
//   markdown::View(ctx, message.text, &opts);
//   markdown::View(ctx, message.text, message.version, &opts);  // see below
//
// Each frame tells the text of the last frame grown at its end (an append)
// from any other change by comparing the two once, which reads the whole
// answer. A caller that keeps a version of its text spares a frame that
// text unchanged (a scroll, a hover, another part of the window changing)
// even that: handed the same buffer at the same size and version as in the
// last frame, the view takes the text as unchanged without reading a byte.
//
// Main (UI) thread only, inside a build pass. The Options value is read, not
// copied, and must outlive the frame.

#include <cstdint>
#include <string>
#include <string_view>

#include "orvo/ui/core/element.h"
#include "orvo/ui/markdown/options.h"

namespace orvo::markdown {

struct viewState;

// The view of a finished text; null options behave as zero options.
ui::Element View(const ui::Context& ctx, std::string_view source, const Options* o);

// The same, given the caller's version of the text: a number that changes
// whenever any byte of the text does, appends included (0: the caller keeps
// none, and every frame compares). The buffer, size and version of the last
// frame, all three the same, say the text has not changed.
ui::Element View(const ui::Context& ctx, std::string_view source, uint64_t version,
                 const Options* o);

// The view with streaming on or off: a streaming text holds back unfinished
// trailing constructs and is revealed at a steady pace.
ui::Element build(const ui::Context& ctx, std::string_view source, const Options* o, bool streaming,
                  uint64_t version = 0);

// The text an image's placeholder shows: its description, or the
// framework's word for an image in the window's language.
std::string imagePlaceholder(std::string_view locale, std::string_view description);

// The view state of a view's outer column, for tests and benchmarks that
// look at what a frame rebuilt; null when the column has none.
viewState* stateOf(ui::Element column);

}  // namespace orvo::markdown
