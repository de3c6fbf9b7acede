#pragma once

// The plain records of a layout request. A caller describes what it wants laid
// out with one flat Params value: the text, a base Style, the box and wrapping
// options, and the styled runs packed into one byte string (span_string.h).
// Because it is flat, a Params is compared and hashed as a whole and is the
// key of the layout cache; two requests are the same when every field is equal
// (strings by content, floats by value, so a field that is not a number never
// matches).
//
// Conventions: text positions are rune indices into the UTF-8 text decoded
// with one U+FFFD per invalid byte; lengths are float32 layout units; wherever
// a default is chosen by testing for "greater than 0", NaN takes the default.
// Thread contract: plain values.

#include <cstddef>
#include <cstdint>
#include <string>

namespace orvo::text {

// The font and typography of a run.
struct Style {
  std::string Family;  // family name or list, resolved by the engine
  float Size = 0;      // not greater than 0 means 14 (FontSize)
  int64_t Weight = 0;  // 1 to 999; not greater than 0 is 400, above 999 is 999
  bool Italic = false;
  float LineHeight = 0;     // multiple of the size; not greater than 0: natural height
  float LetterSpacing = 0;  // extra advance between letters
  std::string Features;     // "liga=0, tnum": OpenType settings
  std::string Lang;         // language tag; empty means the system's language
  float TabSize = 0;        // tab interval in spaces; not greater than 0: no tab stops
  // Private: the tab interval in layout units. Callers leave it 0; the layout
  // fills it in its working copy.
  float tabStop = 0;

  // Size when greater than 0, else 14 (also for NaN). Every effective size in
  // the text system comes from this rule.
  float FontSize() const;

  bool operator==(const Style&) const = default;
};

// Horizontal alignment of lines in the box. Any value other than the five
// named ones places lines like AlignLeft.
using Align = uint8_t;
inline constexpr Align AlignStart = 0;   // start side of the line's own direction
inline constexpr Align AlignCenter = 1;  // centred between the line's limits
inline constexpr Align AlignEnd = 2;     // end side of the line's own direction
inline constexpr Align AlignLeft = 3;    // left whatever the direction
inline constexpr Align AlignRight = 4;   // right whatever the direction

// One layout request.
struct Params {
  std::string Text;  // UTF-8; a line feed ends a paragraph, a CR before it is not laid out
  text::Style Style;
  float Width = 0;       // wrap width and box; not greater than 0: unbounded
  int64_t MaxLines = 0;  // not greater than 0: no limit; more lines end with Ellipsis
  std::string Ellipsis;  // empty means "…"
  bool NoWrap = false;   // break only at line feeds; Width still aligns
  text::Align Align = AlignStart;
  bool RTL = false;           // direction of a paragraph with no strong letter
  bool KeepSpaces = false;    // trailing white space keeps its glyphs and width
  bool NoBreakWords = false;  // handed to the engine's line breaking
  float Indent = 0;           // first line of the whole text; not greater than 0: none
  bool Justify = false;       // stretch wrapped lines to the box
  bool Balance = false;       // about equally long lines
  bool Pretty = false;        // no lone word on a last line
  std::string Spans;          // the span string; empty: the whole text has Style

  bool operator==(const Params&) const = default;
};

// One styled run. Empty or zero fields inherit the base Style.
struct Span {
  int64_t End = 0;  // rune index, exclusive; below the previous End counts as it
  std::string Family;
  float Size = 0;           // when greater than 0
  int64_t Weight = 0;       // when greater than 0
  bool Italic = false;      // can only turn italic on
  float LetterSpacing = 0;  // when not 0 or when SpacingSet
  bool SpacingSet = false;
  std::string Features;
  std::string Lang;
  float ObjectWidth = 0;    // greater than 0: each glyph is an inline object this wide
  float ObjectHeight = 0;   // height of the object above the baseline
  float ObjectDescent = 0;  // depth below the baseline
  float BaselineShift = 0;  // positive raises the run
  float PaddingX = 0;       // padding on both sides of the run's box

  bool operator==(const Span&) const = default;
};

// Hashes consistent with ==: a negative zero hashes like zero. A NaN field
// hashes to something, but such a value never equals anything.
struct StyleHash {
  size_t operator()(const Style& s) const;
};
struct ParamsHash {
  size_t operator()(const Params& p) const;
};

}  // namespace orvo::text
