// The internal builders of the public constructors and the few node-level
// operations of the generated setters that the node does not offer itself.

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <limits>
#include <string>

#include "base/error.h"
#include "orvo/ui/core/api_support.h"
#include "orvo/ui/core/context.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/state.h"
#include "orvo/ui/input/focus_move.h"
#include "orvo/ui/layout/layout.h"

namespace orvo::ui {
namespace {

constexpr uint8_t kSnapModes = SnapProximity;
constexpr int kSpokes = 12;
constexpr int64_t kSpinnerTurnMs = 900;  // one step of the head every 75 ms

const Theme& passTheme(const context& c) { return c.rt->passTheme; }

}  // namespace

node* nodeFor(const node* receiver, const Element& e) {
  if (receiver == nullptr || receiver->c == nullptr) return nullptr;
  node* other = e.node();
  if (other == nullptr || other->c != receiver->c) return nullptr;
  return other;
}

node* buildBox(context& c) { return c.newElement(Kind::kBox); }

node* buildRow(context& c) { return c.newElement(Kind::kBox)->Row(); }

node* buildGrid(context& c) { return c.newElement(Kind::kBox)->Grid(); }

node* buildScroll(context& c, bool vertical, bool horizontal) {
  node* n = c.newElement(Kind::kBox);
  if (horizontal && !vertical) n->Row();
  n->flags |= kFlagTracksHover;
  if (vertical) n->flags |= kFlagScrollY;
  if (horizontal) n->flags |= kFlagScrollX;
  return n;
}

node* buildSpacer(context& c) {
  node* n = c.newElement(Kind::kBox)->Grow(1);
  // A basis the caller gives after construction wins.
  c.rt->afterBuild.push_back([n] {
    if (n->basis.u == 0) n->BasisPercent(0);
  });
  return n;
}

node* buildDivider(context& c) {
  bool inRow = c.parent != nullptr && c.parent->row;
  node* n = c.newElement(Kind::kBox);
  n->Background(passTheme(c).Border)->Shrink(0)->AlignSelf(kAlignStretch);
  if (inRow) {
    n->Width(1);
  } else {
    n->Height(1);
  }
  n->role = kRoleSeparator;
  return n;
}

node* buildText(context& c, std::string_view text) {
  node* n = c.newElement(Kind::kText);
  n->text.assign(text);
  return n;
}

node* coreIcon(context& c, const SVG* svg) {
  node* n = c.newElement(Kind::kIcon);
  if (svg == nullptr) return n;
  n->more().svg = *svg;
  auto [w, h] = svg->Size();
  if (h > 0) n->AspectRatio(w / h);
  return n;
}

node* buildButtonBase(context& c) { return coreButtonBase(c); }

node* coreSpinner(context& c) {
  const Theme& t = passTheme(c);
  float side = t.Rem(1.25f);
  node* n = c.newElement(Kind::kBox)->Size(side, side)->Shrink(0)->TextColor(t.TextMuted);
  n->role = kRoleProgressBar;
  n->more().range = {0, 1, -1};
  n->more().hasRange = true;
  n->moreExtra().widget = "Spinner";
  n->more().paintFn = paintSpinner;
  return n;
}

void paintSpinner(Painter& p, Rect box) {
  using std::chrono::milliseconds;
  int64_t unixMs = std::chrono::duration_cast<milliseconds>(p.Now().time_since_epoch()).count();
  int64_t phase = ((unixMs % kSpinnerTurnMs) + kSpinnerTurnMs) % kSpinnerTurnMs;
  auto head = static_cast<int>(kSpokes * phase / kSpinnerTurnMs);
  // Nothing changes between steps, so the next frame is the next step.
  p.After(milliseconds((head + 1) * kSpinnerTurnMs / kSpokes - phase));
  Color colour = p.drawnFor != nullptr
                     ? resolvedTextField(*p.drawnFor, kTextColor, &textStyle::color)
                     : p.Theme().TextMuted;
  float cx = box.X + box.W / 2, cy = box.Y + box.H / 2;
  for (int i = 0; i < kSpokes; i++) {
    auto at = rotate(cx, cy, static_cast<float>(i * 360 / kSpokes));
    const std::array<Point, 2> spoke{at(0, -0.22f * box.W), at(0, -0.46f * box.W)};
    // In double: a spoke three behind the head lands on exactly 72.5 of 200.
    double behind = static_cast<double>((head - i + kSpokes) % kSpokes) / kSpokes;
    Color c = colour;
    c.A = static_cast<uint8_t>(std::clamp(std::lround(colour.A * (1 - 0.85 * behind)), 0L, 255L));
    p.StrokePolyline(spoke, 0.09f * box.W, c);
  }
}

node* buildDialogBase(context& c, bool* open, const std::function<void(Element, Element)>& build) {
  return coreDialogBase(c, open, [&](node* backdrop, node* dialog) {
    if (build) build(Element::of(backdrop), Element::of(dialog));
  });
}

node* buildPopoverBase(context& c, const Element& trigger, bool* open,
                       const std::function<void(Element)>& build) {
  node* anchor = trigger.node();
  // Only an element of this window can anchor the popover.
  if (anchor != nullptr && anchor->c != &c) anchor = nullptr;
  return corePopover(c, anchor, open, /*modal=*/false, [&](node* popover) {
    if (build) build(Element::of(popover));
  });
}

TabsParts buildTabsBase(const Context& ctx, int* selected, int count) {
  TabsParts parts;
  engine* rt = ctx.usable();
  if (rt == nullptr) return parts;
  rt->building++;
  tabsParts core = coreTabsBase(rt->c, selected, count);
  endBuild(*rt);
  parts.List = Element::of(core.List);
  parts.selected = core.selected;
  parts.count = core.n;
  parts.follow = core.follow;
  parts.ids = core.ids;
  return parts;
}

Element buildTab(const TabsParts& parts, int index) {
  node* list = parts.List.node();
  if (list == nullptr || list->c == nullptr || list->c->rt == nullptr) return Element();
  engine& rt = *list->c->rt;
  rt.building++;
  node* tab = coreTab({list, list->c, parts.selected, parts.count, parts.follow, parts.ids}, index);
  endBuild(rt);
  return Element::of(tab);
}

void focusNode(node& n) {
  node& to = focusTarget(n);
  if (!to.committed()) return;
  to.flags |= kFlagFocusable;
  engine& rt = *to.c->rt;
  if (rt.focused == to.id) return;
  focusOn(rt, to.id);
}

void setTextCaret(node& n, Rect caret) {
  n.moreExtra().caret = caret;
  n.takesText = true;
}

void autoFocus(node& n) {
  if (n.committed() && n.st->born == n.c->rt->frame) focusNode(n);
}

void setZIndex(node& n, int64_t z) {
  auto clamped = static_cast<int32_t>(std::clamp<int64_t>(z, std::numeric_limits<int32_t>::min(),
                                                          std::numeric_limits<int32_t>::max()));
  n.setExtra(&nodeExtra::zIndex, clamped);
  if (clamped == 0) return;
  installZOrder();
  if (n.parent != nullptr) n.parent->zOrder = true;
}

void setScrollSnap(node& n, uint8_t mode) {
  if (mode > kSnapModes)
    base::Fatal("ui: ScrollSnap takes SnapNone, SnapMandatory or SnapProximity");
  n.setExtra(&nodeExtra::snap, mode);
  // The snap step of placement stays installed once a container snaps.
  if (mode != SnapNone && n.c != nullptr && !n.c->rt->hooks.scrollSnap)
    n.c->rt->hooks.scrollSnap = placeSnaps;
}

void setSnapAlign(node& n, uint8_t align, bool horizontal, bool vertical) {
  if (align > kAlignEnd) base::Fatal("ui: snap alignments are Start, Center or End");
  auto code = static_cast<uint8_t>(align + 1);
  uint8_t& snapAlign = n.moreExtra().snapAlign;
  if (horizontal) snapAlign = static_cast<uint8_t>((snapAlign & 0xF0) | code);
  if (vertical) snapAlign = static_cast<uint8_t>((snapAlign & 0x0F) | (code << 4));
}

void setObjectPosition(node& n, float x, float y) {
  if (!std::isfinite(x) || !std::isfinite(y)) base::Fatal("ui: transform values must be finite");
  n.more().objectX = x - 0.5f;
  n.more().objectY = y - 0.5f;
}

void setRowWidth(node& n, float width) {
  const float rowWidth = std::max(width, 0.0f);
  n.setExtra(&nodeExtra::rowWidth, rowWidth);
  if (rowWidth > 0) {
    n.flags |= kFlagScrollX;
  } else {
    n.flags &= ~kFlagScrollX;
  }
}

void setSelectable(node& n, bool selectable) {
  if (n.parent != nullptr && n.parent->kind == Kind::kText) return;
  if (selectable) {
    if (n.kind != Kind::kBox && n.kind != Kind::kText) return;
    n.flags = (n.flags | kFlagSelectableText) & ~kFlagUnselectable;
    return;
  }
  n.flags = (n.flags | kFlagUnselectable) & ~kFlagSelectableText;
}

void addControls(node& n, node* other) {
  if (other == nullptr) return;
  if (std::find(n.rare().controls.begin(), n.rare().controls.end(), other) !=
      n.rare().controls.end())
    return;
  n.more().controls.push_back(other);
}

}  // namespace orvo::ui
