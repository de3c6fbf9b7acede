#pragma once

// Small behaviours of form controls and list rows: a control's accessible
// description and error text, the selected style of an element, and the
// reset position of a split view.
//
// Thread contract: main (UI) thread only, during the build passes.

#include <string_view>

namespace orvo::ui {

struct node;

// Appends text to the control's description (after a line break); empty
// text does nothing.
void addDescription(node& control, std::string_view text);
// Marks the control invalid and puts text before its description; empty
// text does nothing.
void addError(node& control, std::string_view text);
// The selected style: checked, the accent background (a gradient falls back
// to the plain fill) and the accent text colour; off only clears the check.
void setSelected(node& n, bool on);

// The element-local settings of a split view that its reset reads.
struct splitResetSettings {
  float now = 0, shown = 0;
  bool nowSet = false, shownSet = false;
};
// Gives a "Split" element the position its divider resets to; any other
// element ignores it.
void setSplitReset(node& n, float position);

}  // namespace orvo::ui
