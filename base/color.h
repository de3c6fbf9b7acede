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

}  // namespace base
