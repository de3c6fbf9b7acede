#pragma once

// Small behaviours of form controls and list rows: labels that name, focus
// and toggle their controls, a control's accessible description and error
// text, the text input's state border, the selected style of an element, and
// the reset position of a split view.
//
// Thread contract: main (UI) thread only, during the build passes.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvo::ui {

struct node;
struct Theme;
struct TableLayout;
struct toolbarItem;
class context;
class Element;

// Names control (or the element it forwards focus to) by label; a click on
// the label then focuses it, and clicks it too when it is a toggle.
void labelledBy(node* control, node* label);
// The label's click behaviour for control.
void labels(node& label, node& control);
// The element that takes focus for e: e itself when it takes focus, else its
// first usable focusable descendant that is checked (a radio group's chosen
// button), else the first one; none without.
node* focusIn(node& e);
// The border of a styled text input's box from the control's state: danger
// when invalid, accent when focused, a stronger border when hovered.
void inputBorder(const Theme& theme, node& box, node& control);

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
// The position SplitReset gave a "Split" element; none before, or for any
// other element.
std::optional<float> splitResetPosition(const node& n);
// The row a split view builds on: a "Split" element.
node* buildSplit(context& c);

// Asks this frame's layout to fit a column: every cell (of n's window) gets
// the widest cell's width, and layout (when not null) records it under
// column in a fresh copy of its Widths. The request lives in n's element
// state, so the application keeps nothing; n carries it.
void fitColumn(node& n, TableLayout* layout, std::string column, const std::vector<Element>& cells);
// Makes n a toolbar: its last child is the overflow button, and the items
// that do not fit its width collapse into *overflow (the application's,
// rebuilt by every layout); null makes it a plain row again.
void setToolbar(node& n, std::vector<toolbarItem>* overflow);

}  // namespace orvo::ui
