#pragma once

// Span is one styled run of rich text: its own font, size, weight, colour,
// decorations, background, spacing, language and optional inline object
// box. A rich-text element shows a list of spans; text painting finds each
// glyph's span to colour, outline and shadow it.
//
//   ui::Span{.Text = "bold", .Weight = 700, .Color = ui::RGBA(200, 0, 0, 255)}
//
// Thread contract: plain values, safe to copy anywhere.

#include <string>
#include <utility>
#include <vector>

#include "orvo/ui/style/color.h"

namespace orvo::text {
struct Span;
}

namespace orvo::ui {

struct TextShadow {
  float x = 0, y = 0, blur = 0;
  Color color;

  bool operator==(const TextShadow&) const = default;
};

struct Span {
  std::string Text;
  std::string Font;  // empty inherits
  float Size = 0;    // points; 0 inherits
  int Weight = 0;    // 0 inherits
  bool Italic = false;
  ui::Color Color;  // used when its alpha is non-zero or colorSet
  bool Underline = false, WavyUnderline = false, DottedUnderline = false, Strikethrough = false;
  ui::Color DecorationColor;      // used when its alpha is non-zero or decoColorSet
  float DecorationThickness = 0;  // points; used when > 0
  float UnderlineOffset = 0;      // used when non-zero or offsetSet
  ui::Color Background;           // drawn when its alpha is non-zero
  float Radius = 0;               // of the background
  float PaddingX = 0, PaddingY = 0;
  float LetterSpacing = 0;
  bool NoLetterSpacing = false;  // 0 even where the surrounding style spaces letters
  std::string Features;
  std::string Lang;
  float ObjectWidth = 0, ObjectHeight = 0, ObjectDescent = 0;  // width 0: no object
  float BaselineShift = 0;
  ui::TextShadow Shadow;

  // Set when spans are made from styled inline children.
  bool solid = false, offsetSet = false;
  float strokeWidth = 0;
  ui::Color strokeColor;
  bool strokeSet = false, shadowSet = false, colorSet = false, decoColorSet = false;

  // Whether the span gives its glyphs a colour, a shadow or an outline of
  // their own.
  bool setsColor() const { return colorSet || Color.A > 0; }
  bool setsShadow() const { return shadowSet || Shadow.color.A > 0; }
  bool setsStroke() const { return strokeSet; }
  // Whether the span gives its decorations a colour or an underline offset
  // of its own, and which.
  std::pair<bool, ui::Color> decorationColor() const {
    return {decoColorSet || DecorationColor.A > 0, DecorationColor};
  }
  std::pair<bool, float> underlineOffset() const {
    return {offsetSet || UnderlineOffset != 0, UnderlineOffset};
  }

  bool operator==(const Span&) const = default;
};

// What text painting needs of an element's spans: the spans and the text
// system's spans of the same runs (for their ends), index-aligned. Valid for
// one paint of the element.
struct spanPaint {
  const std::vector<Span>* spans = nullptr;
  const std::vector<text::Span>* styles = nullptr;

  // The index of the span holding text position at, -1 when none does.
  int spanAt(int64_t at) const;
  // Span i's colour when it sets one, else fallback.
  ui::Color color(int i, ui::Color fallback) const;
};

}  // namespace orvo::ui
