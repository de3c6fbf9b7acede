/*
 * Decides which element's tooltip shows and builds it in the overlay. While the view is built,
 * tooltipBase notes on each element's state that it offers a tooltip and with what delays, then
 * asks showTooltip for the choice. The first call in a pass decides for the whole window and later
 * calls get the same answer from the engine's record. That is why the choice reads element states
 * rather than the nodes being built, and why presses and Escape only mark an element as dismissed
 * there.
 */
#include "orvo/ui/widgets/tooltip.h"

#include "orvo/ui/core/api_support.h"
#include "orvo/ui/core/context.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/core/state.h"
#include "orvo/ui/widgets/controls.h"

namespace orvo::ui {
namespace {

// Most steps of the walk from a pressed element up to the tooltip's.
constexpr int kMaxTipSteps = 1000;
// Anchors of attached placement: top centre and bottom centre.
constexpr Anchor kAnchorTopCenter = 1;
constexpr Anchor kAnchorBottomCenter = 7;

const state* tipState(const engine& rt, uint64_t id) {
  if (id == 0) return nullptr;
  auto found = rt.states.find(id);
  return found == rt.states.end() ? nullptr : found->second.get();
}

// A disabled element offers none, so the hover search passes over it to another hovered element.
bool offersTip(const state* st) {
  return st != nullptr && st->tip && (st->flags & kFlagDisabled) == 0;
}

// Whether a press of this pass landed on n, inside it, or on an element
// attached to it (a menu opened from it).
bool pressedOn(const engine& rt, const node& n) {
  for (uint64_t id : rt.downs) {
    for (int step = 0; step < kMaxTipSteps && id != 0; step++) {
      if (id == n.id) return true;
      const state* st = tipState(rt, id);
      if (st == nullptr) break;
      // The anchor goes before the parent, so a press in an open menu leads to the element that
      // opened it. The step limit ends the walk even if the links form a loop.
      id = st->anchor != 0 ? st->anchor : st->parent;
    }
  }
  return false;
}

// The styled tooltip: inverse colours, a small font and a soft shadow,
// centred above the element.
void styledTip(context& c, node* tip, std::string_view text) {
  const Theme& t = c.rt->passTheme;
  float s = t.Spacing > 0 ? t.Spacing : 4;
  Color back = t.Inverse != Color{} ? t.Inverse : t.Text;
  Color ink = t.InverseText != Color{} ? t.InverseText : t.Background;
  float size = (t.FontSize > 0 ? t.FontSize : 13) - 1;
  tip->MaxWidth(80 * s)->PaddingY(1.25f * s)->PaddingX(2 * s)->Radius({1.25f * s});
  tip->Background(back)->TextColor(ink)->FontSize(size);
  tip->Shadow(0, 2, 8, 0, RGBA(0, 0, 0, 0x33));
  tip->Margin({0, 0, 1.5f * s, 0});
  c.Children(tip, [&] { c.newElement(Kind::kText)->text.assign(text); });
}

}  // namespace

void setTooltip(node& n, std::string_view text) {
  // Set before the early return, so the description doesn't depend on a tooltip ever showing. One
  // given by the caller is kept.
  if (n.rare().description.empty()) n.more().description.assign(text);
  if (text.empty() || n.c == nullptr || n.c->rt == nullptr) return;
  context& c = *n.c;
  // The content is built before tooltipBase returns, so the view is enough.
  tooltipBase(c, n, [&c, text](node* tip) { styledTip(c, tip, text); });
}

std::pair<node*, bool> tooltipBase(context& c, node& n, base::FunctionRef<void(node*)> content) {
  engine& rt = *c.rt;
  n.flags |= kFlagTracksHover;
  n.tip = true;
  if (n.st == nullptr) return {nullptr, false};
  auto [delay, warm] = rt.passTheme.tooltipDelay();
  // Stored on the state because showTooltip may run from another element's call and needs the
  // delays of the hovered one.
  n.st->tipDelay = delay;
  n.st->tipWarm = warm;
  tooltipRecord& rec = rt.tooltips;
  if (n.st->clicks > 0 || pressedOn(rt, n)) rec.dismissed = n.id;
  if (c.inert) return {nullptr, false};
  // The choice may have been made before this element noted its press, so dismissed is checked
  // again.
  if (showTooltip(rt, c) != n.id || rec.dismissed == n.id) return {nullptr, false};
  node* tip = nullptr;
  coreOverlay(c, [&] {
    tip = c.newElement(Kind::kBox)->Absolute()->IgnoreInput(true);
    tip->role = kRoleTooltip;
    if (content) content(tip);
    // Content that attached the tooltip itself keeps its own placement.
    if (tip->extra().popover == nullptr) tip->AttachTo(&n, kAnchorTopCenter, kAnchorBottomCenter);
  });
  // The tooltip is already built by now, so the dismissal counts from the next choice.
  if (tip->OverlayShortcut(platform::ModNone, platform::KeyEscape)) rec.dismissed = n.id;
  return {tip, rec.byFocus};
}

uint64_t showTooltip(engine& rt, context& c) {
  tooltipRecord& rec = rt.tooltips;
  if (rec.frame == rt.frame && rec.pass == rt.pass) return rec.shown;
  rec.frame = rt.frame;
  rec.pass = rt.pass;
  base::TimePoint now = c.now;
  // Moves on for as long as a tooltip shows, so the warm-up is measured from the pass in which it
  // went away.
  if (rec.shown != 0) rec.lastShown = now;

  uint64_t hover = 0;
  for (auto it = rt.hover.rbegin(); it != rt.hover.rend(); ++it) {
    if (offersTip(tipState(rt, *it))) {
      hover = *it;
      break;
    }
  }
  if (hover != rec.hover) {
    rec.hover = hover;
    rec.hoverSince = now;
  }
  rt.focusRead = true;
  uint64_t focus = 0;
  if (rt.focusVisible && rt.windowFocused && offersTip(tipState(rt, rt.focused)))
    focus = rt.focused;
  if (focus != rec.focus) {
    rec.focus = focus;
    rec.focusSince = now;
  }
  // One element is remembered, and it is let go only when both pointer and focus are elsewhere.
  if (rec.dismissed != hover && rec.dismissed != focus) rec.dismissed = 0;
  if (rt.pressed != nullptr && hover != 0) rec.dismissed = hover;

  rec.shown = 0;
  rec.byFocus = false;
  bool hoverUsable = hover != 0 && hover != rec.dismissed;
  // The later of the two wins, and a tie goes to focus, which has no delay.
  if (focus != 0 && focus != rec.dismissed && (!hoverUsable || rec.focusSince >= rec.hoverSince)) {
    rec.shown = focus;
    rec.byFocus = true;
    return rec.shown;
  }
  if (!hoverUsable) return 0;
  const state* st = tipState(rt, hover);
  // Leaving one tooltip and reaching the next 400 ms later is warm if tipWarm is 400 ms. Once a
  // warm tooltip shows, lastShown passes hoverSince, the difference turns negative and the tooltip
  // stays up before its own delay is over.
  bool warm = rec.lastShown != base::TimePoint{} && rec.hoverSince - rec.lastShown <= st->tipWarm;
  if (now - rec.hoverSince >= st->tipDelay || warm) {
    rec.shown = hover;
  } else {
    rt.scheduleAt(rec.hoverSince + st->tipDelay);
  }
  return rec.shown;
}

}  // namespace orvo::ui
