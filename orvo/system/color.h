#pragma once

// Colours written as short CSS-like texts: "transparent", "#rgb", "#rgba",
// "#rrggbb", "#rrggbbaa", and "rgb(...)"/"rgba(...)" with commas, spaces or a
// slash between three or four components (numbers or percentages; the alpha
// a fraction). Letter case and surrounding white space do not matter.
//
//   base::Result<platform::Color> red = orvo::parseColor("rgb(255 0 0 / 50%)");  // alpha 128
//
// Thread contract: pure functions.

#include <string_view>

#include "base/error.h"
#include "orvo/internal/platform/geometry.h"

namespace orvo {

// The colour, or "orvo: invalid color %q" with the lowered, trimmed text.
[[nodiscard]] base::Result<platform::Color> parseColor(std::string_view text);

// A window background: one colour for the light appearance and one for the
// dark. A single colour gives the same colour twice.
struct Background {
  platform::Color Light;
  platform::Color Dark;
  friend bool operator==(const Background&, const Background&) = default;
};

// One colour, or "light-dark(<light>, <dark>)". A malformed pair fails with
// "orvo: invalid color %q" quoting the text as passed in; any other text
// fails with parseColor's error.
[[nodiscard]] base::Result<Background> parseBackground(std::string_view text);

}  // namespace orvo
