#pragma once

// The unstyled controls: each builds one element (or a small family) during
// the view function, gives it its accessibility role, widget name and
// interaction flags, binds it to the caller's variable and queues the input
// logic that turns this frame's clicks and keys into a change of that
// variable. The logic runs as a value input or an after-input action once
// the public constructor that built the control has returned, so the
// caller's variable never changes while the view reads it; a change is
// reported on the element and makes the frame build again.
//
//   tabsParts tabs = coreTabsBase(c, &page, 3);
//   c.Children(tabs.List, [&] { for (int i = 0; i < 3; i++) coreTab(tabs, i); });
//
// The styled widgets draw on top of these; applications reach them through
// ButtonBase, TabsBase, DialogBase and PopoverBase.
//
// Thread contract: main (UI) thread only, inside a build pass.

#include <cstdint>
#include <functional>
#include <vector>

#include "orvo/ui/shapes/path.h"

namespace orvo::ui {

class context;
struct node;

// Accessibility roles of the overlay and disclosure controls.
inline constexpr uint16_t kRoleDialog = 15;
inline constexpr uint16_t kRolePopover = 16;
inline constexpr uint16_t kRoleTooltip = 17;
inline constexpr uint16_t kRoleDisclosure = 35;

// A box in horizontal flow (grid off), its cross-axis alignment centred
// unless the caller set one.
node* coreRow(context& c);
// A clickable, focusable row reading hover, centred on both axes, that does
// not shrink.
node* coreButtonBase(context& c);

// A row bound to *value: a click (by pointer, by Space or Enter, or through
// its form label) flips it and reports a change.
node* coreToggle(context& c, bool* value, uint16_t role, const char* widget);
node* coreCheckboxBase(context& c, bool* value);
// One option of a radio group over *selected: a click writes value; clicking
// the option already selected changes nothing.
node* coreRadioBase(context& c, int* selected, int value);
// The value input of a radio option.
void radioInput(node& n);

// A tab list of n tabs over *selected. follow and ids live on the list
// element: follow asks the selected tab to take focus when it is built
// next (after a keyboard move); ids are the element ids of the tabs.
struct tabsParts {
  node* List = nullptr;
  context* c = nullptr;
  int* selected = nullptr;
  int n = 0;
  bool* follow = nullptr;
  std::vector<uint64_t>* ids = nullptr;
};
tabsParts coreTabsBase(context& c, int* selected, int n);
node* coreTab(const tabsParts& tabs, int index);

// A segmented control: a focus group of both axes whose arrows move focus
// to a segment and choose it.
struct segmentedParts {
  node* Track = nullptr;
  context* c = nullptr;
  int* selected = nullptr;
  int n = 0;
};
segmentedParts coreSegmentedBase(context& c, int* selected, int n);
node* coreSegment(const segmentedParts& parts, int index);

// Runs build with the window's overlay layer as the parent. Overlay
// elements created in this frame remember the element that had focus, which
// gets it back when the overlay goes.
void coreOverlay(context& c, const std::function<void()>& build);
// A popover attached below anchor, built while *open; Escape and (unless
// modal) a press outside it and its anchor close it, as does a press on the
// backdrop of a modal one. Null while closed.
node* corePopover(context& c, node* anchor, bool* open, bool modal,
                  const std::function<void(node*)>& build);
// A modal dialog centred on a backdrop covering the window, built while
// *open; the backdrop or Escape closes it. build gets backdrop and dialog.
node* coreDialogBase(context& c, bool* open, const std::function<void(node*, node*)>& build);

// A disclosure trigger over *open; its panel grows and shrinks with the
// open progress (0 closed, 1 open).
struct collapsibleParts {
  node* Trigger = nullptr;
  context* c = nullptr;
  bool* open = nullptr;
  float progress = 0;
};
collapsibleParts coreCollapsibleBase(context& c, bool* open);
// The panel holding build's elements; nothing at all while closed and fully
// collapsed. Answers the inner box (null when nothing was built).
node* collapsiblePanel(const collapsibleParts& parts, const std::function<void()>& build);

// The header ids of an accordion, this frame's and the last.
struct accordionHeaders {
  std::vector<uint64_t> now, last;
  uint64_t frame = 0;  // the frame `now` is being filled in
};
struct accordionParts {
  node* Root = nullptr;
  context* c = nullptr;
  accordionHeaders* headers = nullptr;
};
// A column holding accordion items; Up, Down, Home and End move focus
// between its headers in the order of the previous frame.
accordionParts coreAccordion(context& c);
collapsibleParts accordionItem(const accordionParts& parts, bool* open);

// The element-local settings of slider and calendar widgets: what the
// current pass asked for (now) and what the widget last applied (shown).
struct sliderOptions {
  double step = 0;
  bool vertical = false;
  bool operator==(const sliderOptions&) const = default;
};
struct sliderSettings {
  sliderOptions now, shown;
};
struct calendarSettings {
  bool now = false, shown = false;
};
// The setters over them: Step of a slider also records the step; Vertical
// applies to a "SliderBase" only, Browse to a "Calendar" only.
void setStep(node& n, double step);
void setVertical(node& n);
void setBrowse(node& n);
// The settings of n's element, made on first use; null without a state.
sliderSettings* sliderSettingsOf(node& n);
calendarSettings* calendarSettingsOf(node& n);

// Whether an overlay element was closed in this pass.
bool dismissedNow(const node& n);

// The chevron of a disclosure about the box's centre, pointing to the
// inline end at angle 0 and turned by angle degrees (mirrored in
// right-to-left layout).
Path disclosurePath(bool rtl, float x, float y, float w, float h, float angle);

}  // namespace orvo::ui
