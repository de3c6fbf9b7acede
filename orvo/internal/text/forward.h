#pragma once

// Forward declarations of the text system, for headers that only pass these
// types around.

namespace orvo::scene {
struct Rect;
}  // namespace orvo::scene

namespace orvo::text {

struct CaretPosition;      // a rune index and the side of it a caret is on
struct Font;               // a resolved font: metrics plus the engine's handle
struct FontFamily;         // one installed or registered family
struct Glyph;              // one positioned glyph of a laid-out line
struct GlyphImage;         // one glyph's place in an atlas
struct Layout;             // the laid-out result of one request
struct Line;               // one line of a layout
struct Params;             // one layout request, the key of the layout cache
struct Range;              // a half-open range of runes
using Rect = scene::Rect;  // a rectangle in layout coordinates
struct Span;               // one styled run of rich text
struct Stroke;             // one underline or strikethrough segment
struct Style;              // the font and typography of a run
class Boundaries;          // grapheme and word boundaries of one text
class System;              // the process-wide text system

}  // namespace orvo::text
