#pragma once

// The value syntax of SVG attributes and properties: colours and paints,
// numbers, opacities, lengths with units, dash arrays, preserveAspectRatio,
// viewBox and url(#id) references. Every reader reports validity instead of
// failing; callers fall back as the property table says. The colour-name table
// is read-only, so any thread may use these.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orvo/internal/vec/geometry.h"

namespace orvo::svg {

// A straight (not premultiplied) colour, components 0 to 1.
struct rgba {
  double r = 0;
  double g = 0;
  double b = 0;
  double a = 0;
};

enum class PaintKind : uint8_t { kNone = 0, kColor = 1, kCurrent = 2, kRef = 3 };

// A paint as written.
struct paintSpec {
  PaintKind kind = PaintKind::kNone;
  // The colour of kColor, or the fallback colour of kRef.
  rgba color;
  // The referenced element's id, for kRef.
  std::string id;
  // The fallback's kind for kRef: none, a colour or currentColor.
  PaintKind fallback = PaintKind::kNone;
};

// preserveAspectRatio; the default is xMidYMid meet.
struct aspect {
  bool none = false;
  double ax = 0.5;
  double ay = 0.5;
  bool slice = false;
};

std::optional<paintSpec> parsePaint(std::string_view text);
std::optional<rgba> parseColor(std::string_view text);
// The hex digits after "#": 3, 4, 6 or 8 of them.
std::optional<rgba> parseHex(std::string_view digits);
// The colour of rgb() or hsl() arguments (the text between the parentheses);
// nullopt when malformed.
std::optional<rgba> parseRGB(std::string_view inner);
std::optional<rgba> parseHSL(std::string_view inner);
// The colour of a CSS named colour (any letter case), or nothing.
std::optional<rgba> namedColor(std::string_view name);
// The number of named colours.
size_t namedColorCount();

// A number using up the whole (trimmed) text.
std::optional<double> parseNumber(std::string_view text);
// A number or percentage clamped to 0..1, or def when it is neither.
double parseOpacity(std::string_view text, double def);
// A length in user units; percentages are of reference.
std::optional<double> parseLength(std::string_view text, double reference);
// Dash lengths, even in count; empty means solid.
std::vector<double> parseDashes(std::string_view text, double reference);
aspect parseAspect(std::string_view text);
// x, y, width, height when four numbers with positive size were read.
std::optional<vec::box> parseViewBox(std::string_view text);
vec::matrix viewBoxTransform(const aspect& par, const vec::box& view, double width, double height);
// The id of url(#id), or empty.
std::string urlID(std::string_view text);

}  // namespace orvo::svg
