#pragma once

// The theme values the paint pass reads: the focus ring, scroll bars and the
// selection highlight. The engine holds one for its window (see
// engine::paintLook); the field names are those of the toolkit's theme, so
// the window's theme fills it as it is.
//
// Thread contract: a plain value, safe to copy anywhere.

#include "orvo/ui/style/color.h"

namespace orvo::ui {

struct paintTheme {
  Color Focus;
  float FocusRingWidth = 0;  // <= 0 means 2
  float FocusRingOffset = 0;
  Color Scrollbar;
  float ScrollbarWidth = 0;  // <= 0 means 6
  Color Selection;

  float focusRingWidth() const { return FocusRingWidth <= 0 ? 2 : FocusRingWidth; }
  float scrollbarWidth() const { return ScrollbarWidth <= 0 ? 6 : ScrollbarWidth; }
};

}  // namespace orvo::ui
