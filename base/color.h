#pragma once

// The 8-bit colour every package shares: sRGB components with straight (not
// premultiplied) alpha, 0 to 255 each. The display list, the platform
// contract (window backgrounds, tints) and SVG drawing all pass it; the
// premultiplied float form a painter works in comes from Premul. The zero
// value is transparent black. Hex text becomes a colour through ParseHexRGBA.
//
// Thread contract: a plain value.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace base {

struct StraightRGBA8 {
  uint8_t R = 0;
  uint8_t G = 0;
  uint8_t B = 0;
  uint8_t A = 0;

  // Premultiplied floats (r a, g a, b a, a) with a = opacity x A / 255 and
  // each channel / 255.
  std::array<float, 4> Premul(float opacity) const;
  friend bool operator==(const StraightRGBA8&, const StraightRGBA8&) = default;
};

// The colour of 3, 4, 6 or 8 hex digits of either case, as in "#rgb",
// "#rgba", "#rrggbb" and "#rrggbbaa" without the "#"; a missing alpha is 255.
// nullopt for any other length or a byte that is not a hex digit. Every
// parser of hex colours (window backgrounds, the toolkit, SVG) reads the
// digits here and keeps its own rules for what may surround them.
std::optional<StraightRGBA8> ParseHexRGBA(std::string_view digits);

// How a caller's functional colour notations (rgb(), rgba(), hsl() ...)
// separate and read their arguments. The callers differ, and each keeps the
// forms it has always accepted.
struct ColorArgSyntax {
  // Whether "/" may stand only between the third and the fourth argument (as
  // in CSS's "rgb(1 2 3 / 50%)"); otherwise it separates any two, like a comma.
  bool SlashBeforeAlphaOnly = false;
  // Whether every ASCII white space separates arguments; otherwise only " ".
  bool AnySpace = false;
  // Reads one number (the whole text); nullopt when it is not one.
  std::optional<double> (*Number)(std::string_view text) = nullptr;
};

// The arguments between a functional notation's parentheses, split at runs
// of commas and spaces (and "/" as syntax says). Empty when a "/" stands
// where syntax refuses it.
std::vector<std::string_view> SplitColorArgs(std::string_view inner, const ColorArgSyntax& syntax);

// One argument as written: its number and whether a "%" followed it. The
// caller scales it (a percentage of 255 or of 1) and rounds as it needs.
struct ColorArg {
  double Number = 0;
  bool Percent = false;
};

// The three or four arguments of rgb() or rgba(); nullopt for another count
// or an argument that is not a number with an optional "%".
std::optional<std::vector<ColorArg>> ParseRGBArgs(std::string_view inner,
                                                  const ColorArgSyntax& syntax);
// One argument: a number with an optional trailing "%".
std::optional<ColorArg> ParseColorArg(std::string_view text, const ColorArgSyntax& syntax);

}  // namespace base
