/*
 * Builds the behaviour of the basic controls on plain box nodes. A builder marks its node with
 * flags, role and widget name, then hands an input function to bindInput or queueAction; that
 * function later reads clicks and shortcuts from the node and writes through the caller's pointer.
 * What must outlast a pass, such as tab ids, accordion header order and slider settings, sits in
 * locals of the node's state. Popovers and dialogs go through coreOverlay, which moves building to
 * the window's overlay layer.
 */
#include "orvo/ui/widgets/controls.h"

#include <algorithm>
#include <any>
#include <chrono>
#include <cmath>
#include <memory>
#include <utility>

#include "orvo/ui/core/api_support.h"
#include "orvo/ui/core/context.h"
#include "orvo/ui/core/local_values.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/core/state.h"
#include "orvo/ui/input/focus_move.h"
#include "orvo/ui/input/shortcut.h"
#include "orvo/ui/layout/layout.h"
#include "orvo/ui/motion/keyed.h"
#include "orvo/ui/motion/motion.h"

namespace orvo::ui {
namespace {

using platform::Key;
using platform::ModNone;

constexpr uint32_t kInteractive = kFlagPressTarget | kFlagFocusable | kFlagTracksHover;
constexpr auto kCollapseTime = std::chrono::milliseconds(200);
// Anchors of attached placement: 1 top centre, 9 top start, 11 bottom start.
constexpr Anchor kAnchorTopStart = 9;
constexpr Anchor kAnchorBottomStart = 11;

// The binding of one radio option.
struct radioValue {
  int* selected = nullptr;
  int value = 0;
};

bool rightToLeft(const node& n) { return (n.dir & kDirRTL) != 0; }

bool builtClick(const node& n) { return n.st != nullptr && n.st->clicks > 0; }

// Clamps *selected into 0..n-1; nothing for an empty control.
void clampSelection(int* selected, int n) {
  // With n 4, 9 becomes 3 and -3 becomes 0; with n 0 no index is valid, so 7 stays 7. The write
  // reports no change.
  if (selected == nullptr || n <= 0) return;
  *selected = std::clamp(*selected, 0, n - 1);
}

// The tab a move lands on: a wrapping search from start in direction step
// that skips disabled tabs; tabs not built yet and the moving tab itself
// are always accepted.
int tabTarget(const engine& rt, const tabsParts& tabs, int from, int start, int step) {
  int n = tabs.n;
  for (int tried = 0; tried < n; tried++) {
    // The second modulo brings negative positions back into range: with n 4 and start -1, -1 % 4
    // is -1, which ends up as 3.
    int at = (((start + tried * step) % n) + n) % n;
    // Tested before the disabled check, so a search that goes full circle ends at the moving tab.
    // With tabs 0 and 2 of three disabled, a forward move from 1 tries 2, then 0, then returns 1.
    if (at == from) return at;
    uint64_t id = at < static_cast<int>(tabs.ids->size()) ? (*tabs.ids)[at] : 0;
    auto found = rt.states.find(id);
    if (id == 0 || found == rt.states.end()) return at;
    if ((found->second->flags & kFlagDisabled) == 0) return at;
  }
  return from;
}

void selectTab(engine& rt, const tabsParts& tabs, int target) {
  if (*tabs.selected == target) return;
  *tabs.selected = target;
  if (tabs.List->st != nullptr) raiseChange(*tabs.List->st);
  rt.consumed = true;
}

// The tab's input after its construction: a click selects it, the arrows,
// Home and End move the selection (and focus, in the next pass).
void tabInput(node& tab, const tabsParts& tabs, int index) {
  engine& rt = *tab.c->rt;
  if (tabs.selected == nullptr || tabs.n <= 0) return;
  if (builtClick(tab)) {
    // The search starts at the clicked tab itself, so it returns index at once.
    selectTab(rt, tabs, tabTarget(rt, tabs, index, index, 1));
    *tabs.follow = false;
  }
  bool rtl = rightToLeft(tab);
  Key forward = rtl ? platform::KeyArrowLeft : platform::KeyArrowRight;
  Key backward = rtl ? platform::KeyArrowRight : platform::KeyArrowLeft;
  int target = -1;
  // Every chord is registered in every pass, delivered or not.
  bool next = shortcut(tab, ModNone, forward);
  // The call stands left of || so that short-circuiting cannot skip the registration.
  next = shortcut(tab, ModNone, platform::KeyArrowDown) || next;
  bool previous = shortcut(tab, ModNone, backward);
  previous = shortcut(tab, ModNone, platform::KeyArrowUp) || previous;
  bool home = shortcut(tab, ModNone, platform::KeyHome);
  bool end = shortcut(tab, ModNone, platform::KeyEnd);
  // The search starts one step past the moving tab, or at an end of the list. With four tabs and
  // tab 2 disabled, forward from 1 starts at 2 and lands on 3. If several keys arrive in one pass,
  // the last matching line wins.
  if (next) target = tabTarget(rt, tabs, index, index + 1, 1);
  if (previous) target = tabTarget(rt, tabs, index, index - 1, -1);
  if (home) target = tabTarget(rt, tabs, index, 0, 1);
  if (end) target = tabTarget(rt, tabs, index, tabs.n - 1, -1);
  if (target < 0) return;
  // follow is set below even when the target is the current tab, so a key that changes no
  // selection still asks the selected tab to take focus.
  selectTab(rt, tabs, target);
  *tabs.follow = true;
}

// An accordion header's keys: Down, Up, Home and End move focus between the
// headers of the last frame, without wrapping.
void headerKeys(node& header, accordionHeaders& headers) {
  engine& rt = *header.c->rt;
  bool down = shortcut(header, ModNone, platform::KeyArrowDown);
  bool up = shortcut(header, ModNone, platform::KeyArrowUp);
  bool home = shortcut(header, ModNone, platform::KeyHome);
  bool end = shortcut(header, ModNone, platform::KeyEnd);
  const std::vector<uint64_t>& order = headers.last;
  auto at = std::find(order.begin(), order.end(), header.id);
  // A header that was not in the last frame's order ignores its keys; the chords above are
  // registered even so.
  if (at == order.end() || !(down || up || home || end)) return;
  auto index = static_cast<size_t>(at - order.begin());
  size_t target = index;
  if (down) target = std::min(index + 1, order.size() - 1);
  // index is unsigned, so 0 must be ruled out before the subtraction; Up on the first header
  // leaves target at index.
  if (up && index > 0) target = index - 1;
  if (home) target = 0;
  if (end) target = order.size() - 1;
  // The order is a frame old, so the target's state may have gone since.
  if (!rt.states.contains(order[target])) return;
  focusOn(rt, order[target]);
  rt.focusVisible = true;
  rt.consumed = true;
}

// Closes an overlay: the caller's flag goes false and the element reports
// that it was dismissed in this pass.
void dismiss(node& overlay, bool* open) {
  *open = false;
  overlay.dismissed = true;
  overlay.c->rt->consumed = true;
}

node* coverWindow(context& c) {
  node* n = c.newElement(Kind::kBox)->Absolute()->Top(0)->Bottom(0)->Left(0)->Right(0);
  n->flags |= kFlagPressTarget;
  return n;
}

}  // namespace

node* coreRow(context& c) { return c.newElement(Kind::kBox)->Row(); }

node* coreButtonBase(context& c) {
  node* n = coreRow(c)->Justify(kAlignCenter)->AlignItems(kAlignCenter)->Shrink(0);
  n->flags |= kInteractive;
  n->role = kRoleButton;
  return n;
}

node* coreToggle(context& c, bool* value, uint16_t role, const char* widget) {
  node* n = coreRow(c)->Shrink(0);
  n->flags |= kInteractive | kFlagToggle;
  n->role = role;
  n->moreExtra().widget = widget;
  n->checked = value != nullptr && *value ? kChecked : 1;
  // Re-pointed in every pass: the caller's variable may have moved.
  if (n->st != nullptr) n->st->valueBinding = value;
  bindInput(*n, toggleInput);
  return n;
}

node* coreCheckboxBase(context& c, bool* value) {
  return coreToggle(c, value, kRoleCheckBox, "Checkbox");
}

node* coreRadioBase(context& c, int* selected, int value) {
  node* n = coreRow(c)->Shrink(0);
  n->flags |= kInteractive | kFlagToggle;
  n->moreExtra().widget = "Radio";
  n->role = kRoleRadioButton;
  n->checked = selected != nullptr && *selected == value ? kChecked : 1;
  // The type stored here must stay the one radioInput casts to; with a bare int* the cast would
  // fail and clicks would have no effect.
  if (n->st != nullptr) n->st->valueBinding = radioValue{selected, value};
  bindInput(*n, radioInput);
  return n;
}

void radioInput(node& n) {
  if (n.st == nullptr) return;
  state& st = *n.st;
  // The pointer form of any_cast gives null when the binding holds another type; an empty
  // radioValue then replaces it and this pass's click is dropped.
  auto* bound = std::any_cast<radioValue>(&st.valueBinding);
  if (bound == nullptr) {
    st.valueBinding = radioValue{};
    return;
  }
  if (bound->selected == nullptr || st.clicks <= 0 || !usable(n)) return;
  if (*bound->selected == bound->value) return;
  *bound->selected = bound->value;
  raiseChange(st);
}

tabsParts coreTabsBase(context& c, int* selected, int n) {
  node* list = coreRow(c)->Shrink(0);
  list->role = kRoleTabList;
  list->focusGroup = Orientation::kHorizontal;
  list->moreExtra().widget = "Tabs";
  clampSelection(selected, n);
  tabsParts parts{list, &c, selected, n, nullptr, nullptr};
  // Without a state both pointers stay null, and coreTab then builds tabs that take no input.
  if (list->st != nullptr) {
    parts.follow = coreLocal<bool>(*list->st, ui::Key("follow"), [] { return false; });
    parts.ids = coreLocal<std::vector<uint64_t>>(*list->st, ui::Key("ids"),
                                                 [] { return std::vector<uint64_t>(); });
  }
  return parts;
}

node* coreTab(const tabsParts& tabs, int index) {
  context& c = *tabs.c;
  node* tab = coreRow(c)->Shrink(0);
  tab->flags |= kInteractive;
  tab->role = kRoleTab;
  tab->moreExtra().widget = "Tab";
  if (tabs.ids == nullptr || tabs.follow == nullptr) return tab;
  // Runs for each tab, so the vector follows n as it grows or shrinks; new slots hold 0, which
  // tabTarget treats as not built.
  tabs.ids->resize(static_cast<size_t>(std::max(tabs.n, 0)), 0);
  if (index >= 0 && index < tabs.n) (*tabs.ids)[static_cast<size_t>(index)] = tab->id;
  bool chosen = tabs.selected != nullptr && *tabs.selected == index;
  // tabs is copied into the closure, because the action can run after the caller's struct is gone.
  queueAction(*tab, [tab, tabs, index] { tabInput(*tab, tabs, index); });
  // The request comes from another tab's key input, or from this tab's own when the selection
  // stayed put. Clearing it here makes one key press move focus once.
  if (chosen && *tabs.follow) {
    focusNode(*tab);
    c.rt->focusVisible = true;
    *tabs.follow = false;
  }
  tab->checked = chosen ? kChecked : 1;
  return tab;
}

segmentedParts coreSegmentedBase(context& c, int* selected, int n) {
  node* track = coreRow(c)->Shrink(0);
  track->moreExtra().widget = "Segmented";
  track->role = kRoleRadioGroup;
  track->focusGroup = Orientation::kBoth;
  track->moreExtra().groupSelects = true;
  clampSelection(selected, n);
  return {track, &c, selected, n};
}

node* coreSegment(const segmentedParts& parts, int index) {
  node* segment = coreRadioBase(*parts.c, parts.selected, index)->Center();
  segment->moreExtra().segment = true;
  node* track = parts.Track;
  // Relies on radioInput having run before this action, so that changed is already set; the change
  // is then repeated on the track, where callers can ask for it.
  queueAction(*segment, [segment, track] {
    if (segment->st->changed && track->st != nullptr) raiseChange(*track->st);
  });
  return segment;
}

void coreOverlay(context& c, const std::function<void()>& build) {
  engine& rt = *c.rt;
  node* from = c.parent;
  node* layer = c.overlayRoot();
  uint8_t direction = layer->dir;
  // The layer is shared by the window's overlays, so it borrows the caller's direction, without
  // the explicit mark, only while build runs and gets its own back afterwards.
  if (c.parent != nullptr) layer->dir = static_cast<uint8_t>(c.parent->dir & ~kDirExplicit);
  layer->noteStyle(layer->dir);
  node* before = layer->last;
  c.Children(layer, build);
  layer->dir = direction;
  layer->noteStyle(layer->dir);
  // Only siblings after the former last child belong to this call; overlays added earlier stay
  // untouched.
  node* added = before == nullptr ? layer->first : before->next;
  // Overlays built inside a themed subtree keep its theme and its text,
  // though the layer they live in is outside that subtree.
  std::shared_ptr<const Theme> theme;
  textStyle text;
  if (!(rt.passTheme == rt.windowTheme) && from != nullptr) {
    theme = std::make_shared<const Theme>(rt.passTheme);
    text = resolvedText(*from);
  }
  for (node* child = added; child != nullptr; child = child->next) {
    if (theme != nullptr) {
      // What build has set itself wins: theme, colour, size and family are filled in only where
      // they are still unset.
      if (child->extra().themed == nullptr) child->moreExtra().themed = theme;
      if ((child->ts.set & kTextColor) == 0) child->TextColor(text.color);
      if ((child->ts.set & kTextSize) == 0 && text.size > 0) child->FontSize(text.size);
      if ((child->ts.set & kTextFamily) == 0 && !text.family.empty())
        child->Font(text.family.str());
    }
    // Only an overlay whose state was created in this frame records an opener. One that stays open
    // would otherwise take an element focused later, perhaps inside itself, for its opener.
    // try_emplace keeps the first record if the frame builds again.
    if (c.inert || child->st == nullptr || child->st->born != rt.frame) continue;
    if (rt.focused != 0) rt.openers.try_emplace(child->id, rt.focused);
  }
}

node* corePopover(context& c, node* anchor, bool* open, bool modal,
                  const std::function<void(node*)>& build) {
  if (open == nullptr || !*open) return nullptr;
  node* popover = nullptr;
  node* backdrop = nullptr;
  coreOverlay(c, [&] {
    if (modal) {
      backdrop = coverWindow(c);
      backdrop->moreExtra().popover = anchor;
    }
    popover = c.newElement(Kind::kBox);
    popover->role = kRolePopover;
    popover->flags |= kFlagPressTarget;
    popover->AttachTo(anchor, kAnchorBottomStart, kAnchorTopStart);
    c.Children(popover, [&] {
      if (build) build(popover);
    });
  });
  // Captures copies of the pointers, because the action runs after corePopover has returned. The
  // builders above may capture by reference, since they are run in place.
  queueAction(*popover, [popover, backdrop, open, modal] {
    bool escape = popover->OverlayShortcut(ModNone, platform::KeyEscape);
    bool close = escape || (backdrop != nullptr && builtClick(*backdrop));
    if (!modal && !close) close = popover->PressedOutside();
    // open is tested again, since the caller may have cleared it after the popover was built; then
    // no dismissal is reported.
    if (close && *open) dismiss(*popover, open);
  });
  return popover;
}

node* coreDialogBase(context& c, bool* open, const std::function<void(node*, node*)>& build) {
  if (open == nullptr || !*open) return nullptr;
  node* dialog = nullptr;
  node* backdrop = nullptr;
  coreOverlay(c, [&] {
    backdrop = coverWindow(c)->Center()->Modal();
    c.Children(backdrop, [&] {
      dialog = c.newElement(Kind::kBox);
      dialog->role = kRoleDialog;
      // The dialog is a child of the backdrop, so it needs its own press target to keep a press
      // inside it from counting as a click on the backdrop.
      dialog->flags |= kFlagPressTarget;
      c.Children(dialog, [&] {
        if (build) build(backdrop, dialog);
      });
    });
  });
  queueAction(*dialog, [dialog, backdrop, open] {
    bool escape = dialog->OverlayShortcut(ModNone, platform::KeyEscape);
    if ((escape || builtClick(*backdrop)) && *open) dismiss(*dialog, open);
  });
  return dialog;
}

collapsibleParts coreCollapsibleBase(context& c, bool* open) {
  node* trigger = coreRow(c)->Shrink(0);
  trigger->flags |= kInteractive;
  trigger->moreExtra().widget = "Collapsible";
  trigger->role = kRoleDisclosure;
  bool isOpen = open != nullptr && *open;
  trigger->more().expanded = isOpen;
  if (trigger->st != nullptr) trigger->st->valueBinding = open;
  bindInput(*trigger, toggleInput);
  float progress =
      animateCurve(*trigger, ui::Key("open"), isOpen ? 1.0f : 0.0f, kCollapseTime, EaseOut);
  return {trigger, &c, open, progress};
}

node* collapsiblePanel(const collapsibleParts& parts, const std::function<void()>& build) {
  bool isOpen = parts.open != nullptr && *parts.open;
  // An open panel is built even at progress 0, so its content can be laid out and give a height to
  // grow towards.
  if (!isOpen && parts.progress <= 0) return nullptr;
  context& c = *parts.c;
  node* outer = c.newElement(Kind::kBox)->Shrink(0);
  node* inner = nullptr;
  c.Children(outer, [&] {
    // Shrink(0) keeps the inner box at full height inside the shorter outer one; that height is
    // what the next pass scales.
    inner = c.newElement(Kind::kBox)->Shrink(0);
    c.Children(inner, [&] {
      if (build) build();
    });
  });
  if (parts.progress < 1) {
    // The height comes from an earlier layout: content 80 high at progress 0.5 gives a clipped box
    // of 40. At progress 1 no height is set and the outer box follows its content.
    float full = inner->st != nullptr ? inner->st->h : 0;
    outer->ClipY()->Height(std::max(parts.progress, 0.0f) * full);
  }
  return inner;
}

accordionParts coreAccordion(context& c) {
  node* root = c.newElement(Kind::kBox)->Column();
  accordionParts parts{root, &c, nullptr};
  if (root->st == nullptr) return parts;
  accordionHeaders* headers =
      coreLocal<accordionHeaders>(*root->st, ui::Key("headers"), [] { return accordionHeaders(); });
  // Every pass refills `now`; the last pass of a frame becomes the order
  // the next frame's keys follow.
  engine& rt = *c.rt;
  // Happens once per frame: if frame 7 builds twice, its first pass takes last from frame 6, and
  // the second only clears and refills now.
  if (headers->frame != rt.frame) {
    headers->last = std::move(headers->now);
    headers->frame = rt.frame;
  }
  headers->now.clear();
  parts.headers = headers;
  return parts;
}

collapsibleParts accordionItem(const accordionParts& parts, bool* open) {
  collapsibleParts item = coreCollapsibleBase(*parts.c, open);
  if (parts.headers == nullptr) return item;
  node* header = item.Trigger;
  parts.headers->now.push_back(header->id);
  accordionHeaders* headers = parts.headers;
  queueAction(*header, [header, headers] { headerKeys(*header, *headers); });
  return item;
}

sliderSettings* sliderSettingsOf(node& n) {
  if (n.st == nullptr) return nullptr;
  return coreLocal<sliderSettings>(*n.st, ui::Key("orvo.slider"), [] { return sliderSettings(); });
}

calendarSettings* calendarSettingsOf(node& n) {
  if (n.st == nullptr) return nullptr;
  return coreLocal<calendarSettings>(*n.st, ui::Key("orvo.calendar"),
                                     [] { return calendarSettings(); });
}

void setStep(node& n, double step) {
  // Written as a negation so that NaN is rejected along with 0 and negative steps.
  if (!(step > 0)) return;
  n.more().step = static_cast<float>(step);
  if (n.extra().widget != "Slider" && n.extra().widget != "SliderBase") return;
  if (sliderSettings* s = sliderSettingsOf(n)) s->now.step = step;
}

void setVertical(node& n) {
  if (n.extra().widget != "SliderBase") return;
  n.moreExtra().vertical = true;
  if (sliderSettings* s = sliderSettingsOf(n)) s->now.vertical = true;
}

void setBrowse(node& n) {
  if (n.extra().widget != "Calendar") return;
  if (calendarSettings* s = calendarSettingsOf(n)) s->now = true;
}

bool dismissedNow(const node& n) { return n.dismissed; }

Path disclosurePath(bool rtl, float x, float y, float w, float h, float angle) {
  float cx = x + w / 2, cy = y + h / 2;
  // In a 16 by 16 box at the origin d is 2 and the centre (8, 8), so the points before turning are
  // (6, 4), (10, 8) and (6, 12). Only the width sets the size; the height just moves the centre.
  float d = w / 8;
  float e = rtl ? -d : d;
  // Mirroring flips the turn along with the tip, so at 90 degrees both (10, 8) and its mirror
  // image (6, 8) come to (8, 10).
  float turn = (rtl ? -angle : angle) * static_cast<float>(M_PI) / 180;
  float cs = std::cos(turn), sn = std::sin(turn);
  auto at = [&](float px, float py) {
    float dx = px - cx, dy = py - cy;
    return std::pair{cx + dx * cs - dy * sn, cy + dx * sn + dy * cs};
  };
  auto [x0, y0] = at(cx - e, cy - 2 * d);
  auto [x1, y1] = at(cx + e, cy);
  auto [x2, y2] = at(cx - e, cy + 2 * d);
  Path p;
  p.MoveTo(x0, y0).LineTo(x1, y1).LineTo(x2, y2);
  return p;
}

}  // namespace orvo::ui
