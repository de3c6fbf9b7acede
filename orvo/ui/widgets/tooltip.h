#pragma once

// Tooltips: a short text shown above an element once the pointer has rested
// on it for the theme's delay, at once when keyboard focus with a visible
// ring reaches it, and at once when the pointer moves on from another
// tooltip within the warm-up period. Pressing the element, holding a
// button over it or Escape dismisses it until pointer and focus have left.
// At most one tooltip shows per window; the choice is made once per pass on
// the engine's clock and asks for a frame when a waiting delay ends.
//
//   Button(ctx, "Save").Tooltip("Save the draft");
//
// Thread contract: main (UI) thread only, inside a build pass.

#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>

#include "base/clock.h"
#include "base/function_ref.h"

namespace orvo::ui {

class context;
class engine;
struct node;

// The engine's tooltip choice (one per window).
struct tooltipRecord {
  uint64_t frame = 0;  // when the choice below was last made
  int pass = -1;
  uint64_t shown = 0;  // the element whose tooltip shows, 0 none
  bool byFocus = false;
  uint64_t hover = 0;  // the hovered tooltip element and since when
  base::TimePoint hoverSince;
  uint64_t focus = 0;  // the focused one, counted with a visible ring only
  base::TimePoint focusSince;
  uint64_t dismissed = 0;     // dismissed until pointer and focus leave it
  base::TimePoint lastShown;  // the last time a tooltip was on screen
};

// Tooltip of an element: the text becomes its accessible description when
// it has none; an empty text gives no tooltip.
void setTooltip(node& n, std::string_view text);
// The behaviour behind it, with content building the tooltip's children
// under the overlay element it is given. Answers the tooltip element (null
// when none shows) and whether it shows because of keyboard focus.
std::pair<node*, bool> tooltipBase(context& c, node& n, base::FunctionRef<void(node*)> content);
// The element whose tooltip shows now, chosen once per frame and pass.
uint64_t showTooltip(engine& rt, context& c);

}  // namespace orvo::ui
