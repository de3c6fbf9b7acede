#pragma once

// What the generated public interface (api_gen.cpp) is made of: the
// constructor bracket, the same-window rule for element arguments, and the
// internal builders of the constructors. Private to the toolkit: views use
// api_gen.h.
//
// Thread contract: main (UI) thread only.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "base/error.h"
#include "orvo/ui/core/element.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/input/actions.h"
#include "orvo/ui/input/draggable.h"
#include "orvo/ui/input/input_event.h"
#include "orvo/ui/layout/direction.h"
#include "orvo/ui/list/list_state.h"
#include "orvo/ui/motion/exit.h"
#include "orvo/ui/motion/keyed.h"
#include "orvo/ui/motion/transition.h"
#include "orvo/ui/motion/visibility.h"
#include "orvo/ui/scroll/scrolling.h"
#include "orvo/ui/style/gradient.h"
#include "orvo/ui/text/rich_text.h"
#include "orvo/ui/text/text_area.h"
#include "orvo/ui/text/text_client.h"
#include "orvo/ui/text/text_field.h"
#include "orvo/ui/text/text_key.h"
#include "orvo/ui/textbuf/selected_text.h"
#include "orvo/ui/widgets/controls.h"
#include "orvo/ui/widgets/drawn_menu.h"
#include "orvo/ui/widgets/form.h"
#include "orvo/ui/widgets/menu_engine.h"
#include "orvo/ui/widgets/tabs.h"
#include "orvo/ui/widgets/tooltip.h"
#include "orvo/ui/widgets/value_input.h"
#include "orvo/ui/widgets/widgets.h"

namespace orvo::ui {

struct node;
class context;
class SVG;

// Accessibility roles of the toolkit's own widgets, beside the core's.
inline constexpr uint16_t kRoleButton = RoleButton;
inline constexpr uint16_t kRoleCheckBox = RoleCheckbox;
inline constexpr uint16_t kRoleSwitch = RoleSwitch;
inline constexpr uint16_t kRoleLink = RoleLink;
inline constexpr uint16_t kRoleProgressBar = RoleProgress;
inline constexpr uint16_t kRoleSeparator = RoleSeparator;
inline constexpr uint16_t kRoleRadioGroup = RoleRadioGroup;

// The node of an element passed to an operation of receiver: only an
// element of the receiver's own window counts; any other is none.
node* nodeFor(const node* receiver, const Element& e);

// The constructor bracket: nothing (the zero Element) when the context is
// not usable; else builds with the build depth raised, ends the build
// (applying what became ready) and returns the new element.
template <class Build>
Element construct(const Context& ctx, Build&& build) {
  engine* rt = ctx.usable();
  if (rt == nullptr) return Element();
  rt->building++;
  node* n = build(rt->c);
  endBuild(*rt);
  return Element::of(n);
}

// The builders of the constructors; each makes one element (with its
// children) under the current parent and returns it.
node* buildBox(context& c);
node* buildRow(context& c);
node* buildGrid(context& c);
node* buildScroll(context& c, bool vertical, bool horizontal);
node* buildSpacer(context& c);
node* buildDivider(context& c);
node* buildText(context& c, std::string_view text);
// An icon element drawing svg (none for null), laid out at the document's
// aspect ratio when its height is positive.
node* coreIcon(context& c, const SVG* svg);
node* buildButtonBase(context& c);
node* buildButton(context& c, std::string_view label, bool primary);
node* buildCheckbox(context& c, bool* value, std::string_view label);
node* buildSwitch(context& c, bool* value);
node* buildProgress(context& c, double value);
// The busy spinner: twelve spokes in the element's text colour whose head
// steps round every 75 ms; only its own paint part is repainted meanwhile.
node* coreSpinner(context& c);
// Its paint callback, for the frame time of p.
void paintSpinner(Painter& p, Rect box);
node* buildLink(context& c, std::string_view text, std::string_view target);
node* buildSegmented(context& c, int* selected, std::initializer_list<std::string_view> labels);
// The overlay and tab-list constructors of the public interface.
node* buildDialogBase(context& c, bool* open, const std::function<void(Element, Element)>& build);
node* buildPopoverBase(context& c, const Element& trigger, bool* open,
                       const std::function<void(Element)>& build);
TabsParts buildTabsBase(const Context& ctx, int* selected, int count);
Element buildTab(const TabsParts& parts, int index);

// Gives n keyboard focus (marking it focusable) unless it has it; nothing
// without a live engine and a state.
void focusNode(node& n);
// Focuses n in the frame its state was created.
void autoFocus(node& n);

// Node-level operations of the generated setters that the node itself does
// not offer.
void setZIndex(node& n, int64_t z);
void setScrollSnap(node& n, uint8_t mode);
void setSnapAlign(node& n, uint8_t align, bool horizontal, bool vertical);
void setObjectPosition(node& n, float x, float y);
void setRowWidth(node& n, float width);
void setSelectable(node& n, bool selectable);
void addControls(node& n, node* other);
void setRange(node& n, double min, double max, double value);
// Adds the chord's symbol text to the element's key shortcuts, once.
void addKeyShortcut(node& n, platform::Modifiers mods, platform::Key key);
// TextCaret: the caret rectangle in local coordinates, and the element
// takes text.
void setTextCaret(node& n, Rect caret);

// The committed state of id in rt, or null.
const state* stateById(const engine& rt, uint64_t id);
// Whether rt's focused element is id or lies inside it, by the committed
// parent ids.
bool focusWithin(const engine& rt, uint64_t id);

// The answers of the generated queries (api_queries.cpp).
bool askDoubleClicked(node& n);
bool askRightClicked(node& n);
bool askHovered(node& n);
bool askPressed(node& n);
std::pair<int, bool> askPressedButton(node& n);
std::tuple<PointerType, float, bool> askPressedPointer(node& n);
std::tuple<float, float, bool> askPointerPosition(node& n);
bool askFocused(node& n);
// The selection a selectable container owns, text by text.
std::vector<SelectedText> askSelectedTexts(node& n);
bool askFocusVisible(node& n);
bool askFocusWithin(node& n);
// True once, in a pass after focus moved from inside n (or its popover) to
// somewhere outside both; consumes the pass then.
bool askFocusLeft(node& n);
std::tuple<float, float, bool> askDragged(node& n);
std::pair<float, float> askDragVelocity(node& n);
std::tuple<float, float, bool> askDragEnded(node& n);
std::vector<std::string> askDroppedFiles(node& n);
bool askInView(node& n);

// A point as the (x, y) pair of the public queries; an optional one with
// whether it is there.
inline std::pair<float, float> pointPair(Point p) { return {p.X, p.Y}; }
inline std::tuple<float, float, bool> maybePoint(const std::optional<Point>& p) {
  return p ? std::tuple<float, float, bool>{p->X, p->Y, true}
           : std::tuple<float, float, bool>{0, 0, false};
}

// The accent that themed widgets draw with: the pass theme's, or its
// inactive accent while the window is not active (which marks that the view
// read the window's activity).
Color passAccent(context& c);
// The same for theme t.
Color themeAccent(context& c, const Theme& t);

// The Context accessors that are more than one call (api_context.cpp).
void setTheme(engine& rt, const Theme* theme);
Direction passDirection(const context& c);
bool windowActive(engine& rt);
void announce(engine& rt, std::string_view text);
void writeClipboardThen(engine& rt, std::string_view text, std::function<void(base::Error)> done);
void openURLThen(engine& rt, std::string_view url, std::function<void(base::Error)> done);

}  // namespace orvo::ui
