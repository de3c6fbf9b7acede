#pragma once

// The General tab's looks: the three appearance sources and the miniature
// picture of a colour theme. Reading and storing the theme and appearance
// files are App::loadTheme, setTheme, loadAppearance and setAppearance.
//
//   for (const appearanceChoice& a : appearances()) ...;
//   themePreview(ctx, themes()[1].dark);
//
// Thread contract: appearances is safe anywhere; themePreview is a UI-thread
// call inside a build pass.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "apps/mac/views/palette.h"
#include "orvo/ui/core/element.h"

namespace kuvo::mac {

struct appearanceChoice {
  std::string_view source;  // the framework's theme source: "system", "light", "dark"
  std::string (*name)();    // its name in the current language
};

// "Follow system", "Light" and "Dark", in that order.
const std::array<appearanceChoice, 3>& appearances();

// A miniature window drawn only in p's colours: a navigation strip, a card
// and an accent pill.
orvo::ui::Element themePreview(const orvo::ui::Context& ctx, const palette& p);

// The segmented control of the General tab's sections: the options' names in
// a tinted track, the chosen one (-1: none) raised on a card. Returns the
// index clicked in this frame when it was not the chosen one, else -1.
int segmentedChoice(const orvo::ui::Context& ctx, const std::vector<std::string>& names,
                    const std::vector<std::string>& tips, int chosen);

}  // namespace kuvo::mac
