// Lines and outlines around and between boxes: focus rings, the dividers
// between a container's children, and the debug overlay of a subtree.

#include <algorithm>
#include <cmath>

#include "orvo/ui/core/context.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/paint/paint.h"

namespace orvo::ui {
namespace {

// The overlay's test finds the outlines by these exact values, so change them in both places.
constexpr Color kMarginOutline{249, 115, 22, 204};
constexpr Color kContentOutline{34, 197, 94, 204};
constexpr Color kBoxOutline{59, 130, 246, 230};

// A painter without a runtime draws with the default look.
paintTheme themeOf(const Painter& p) { return p.rt != nullptr ? p.rt->paintLook : paintTheme{}; }

// A skipped child doesn't end a pair: the children on either side of it count as neighbours.
bool skippedByDividers(const node& c) { return c.hidden || (c.flags & kFlagAbsolute) != 0; }

// An automatic margin (positive infinity) counts as none for the outline.
float shownMargin(float m) { return std::isinf(m) ? 0 : m; }

}  // namespace

// o is the distance from the box to the ring's outer edge, and the ring is a border drawn inwards
// from there. Width 2 at offset 1 turns a 40 x 20 box at (10, 10) into 46 x 26 at (7, 7), and a
// radius of 4 into 7. A negative offset pulls the ring inwards.
void Painter::ring(const Rect& box, float offset, float width, const scene::Radii& radii, Color c) {
  float o = width + offset;
  Rect outer{box.X - o, box.Y - o, box.W + 2 * o, box.H + 2 * o};
  if (outer.W <= 0 || outer.H <= 0) return;
  scene::Radii grown{};
  // With a negative o a small radius would fall below zero.
  for (size_t i = 0; i < 4; i++) grown[i] = std::max(0.f, radii[i] + o);
  fill(outer, width, grown, {}, c);
}

void Painter::FocusRing(const Rect& r, const scene::Radii& radii) {
  paintTheme look = themeOf(*this);
  ring(r, look.FocusRingOffset, look.focusRingWidth(), radii, look.Focus);
}

void Painter::focusRingOf(const node& e, const Rect& box, const scene::Radii& radii) {
  paintTheme look = themeOf(*this);
  // Flags mark what the element set itself, so an offset of 0 or a transparent colour can still
  // override the theme. The width comes from the theme either way.
  float offset = (e.ringSet & kRingOffsetSet) != 0 ? e.rare().ringOffset : look.FocusRingOffset;
  Color c = (e.ringSet & kRingColorSet) != 0 ? e.rare().ringColor : look.Focus;
  ring(box, offset, look.focusRingWidth(), radii, c);
}

void Painter::dividers(const node& e) {
  if (e.c == nullptr) return;
  // Dividers are kept in a list on the context and found by the node's address; a container
  // without an entry draws none.
  auto found =
      std::ranges::find_if(e.c->dividers, [&](const context::divider& d) { return d.n == &e; });
  if (found == e.c->dividers.end()) return;
  bool row = e.row;
  float crossStart = row ? e.y + e.border[0] : e.x + e.border[3];
  float crossEnd = row ? e.y + e.h - e.border[2] : e.x + e.w - e.border[1];
  // These name the sides along and across the container's direction, so one loop serves rows and
  // columns.
  auto mainStart = [&](const node& n) { return row ? n.x : n.y; };
  auto mainEnd = [&](const node& n) { return row ? n.x + n.w : n.y + n.h; };
  auto crossFrom = [&](const node& n) { return row ? n.y : n.x; };
  auto crossTo = [&](const node& n) { return row ? n.y + n.h : n.x + n.w; };
  const node* prev = nullptr;
  for (const node* c = e.first; c != nullptr; c = c->next) {
    if (skippedByDividers(*c)) continue;
    if (prev == nullptr) {
      prev = c;
      continue;
    }
    // Wrapped children on different lines get no divider between them.
    bool sameLine = crossFrom(*c) < crossTo(*prev) && crossFrom(*prev) < crossTo(*c);
    // Without wrapping there is a single line, though alignment may leave two neighbours with no
    // shared cross range, so the overlap is not asked for.
    if (!e.wrap || sameLine) {
      // Reversed rows place the next child before the previous one.
      float at = mainStart(*c) >= mainStart(*prev) ? (mainEnd(*prev) + mainStart(*c)) / 2
                                                   : (mainEnd(*c) + mainStart(*prev)) / 2;
      // A child that sticks out of the container lengthens the bar to its own edge.
      float from = std::min({crossStart, crossFrom(*prev), crossFrom(*c)});
      float to = std::max({crossEnd, crossTo(*prev), crossTo(*c)});
      divider(row, at, from, to, found->width, found->color);
    }
    // Moves on even when no divider was drawn, so the first child of a new line is the one the
    // next child is compared with.
    prev = c;
  }
}

// horizontal is the direction of the children; the bar itself then stands upright. at is the
// middle of its thickness, from and to are its ends.
void Painter::divider(bool horizontal, float at, float from, float to, float width, Color c) {
  // At least one device pixel, so thin dividers survive small scales. At 55 with width 2 and scale
  // 1, t is 2 and q is 54.
  float t = std::max(1.f, std::round(width * scale));
  float q = std::round(at * scale - t / 2);
  // Back in unscaled units for the visibility test, while the op below takes device pixels.
  Rect bar = horizontal ? Rect{q / scale, from, t / scale, to - from}
                        : Rect{from, q / scale, to - from, t / scale};
  if (!visible(bar, 0)) return;
  // Both ends are rounded and the length is their difference, so bars that share an end coordinate
  // meet without a gap.
  float a = std::round(from * scale);
  float b = std::round(to * scale) - a;
  scene::Op op;  // square corners: from an all-zero record
  op.Kind = scene::OpKind::kFill;
  op.Rect = horizontal ? scene::Rect{q, a, t, b} : scene::Rect{a, q, b, t};
  op.Color = {c.R, c.G, c.B, c.A};
  op.Wide = wide(c, Color{}, Color{});
  op.Opacity = opacity;
  add(std::move(op));
}

void Painter::debug(node& e) {
  // Painter state outlives this call, so the caller's opacity has to be put back.
  float saved = opacity;
  opacity = 1;
  debugOutlines(e);
  opacity = saved;
}

void Painter::debugOutlines(node& e) {
  // Returns before the loop below, so the whole subtree goes without outlines.
  if (e.hidden || (e.flags & kFlagInvisible) != 0) return;
  Rect b{e.x, e.y, e.w, e.h};
  float left = shownMargin(e.margin[3]);
  float top = shownMargin(e.margin[0]);
  float marginX = left + shownMargin(e.margin[1]);
  float marginY = top + shownMargin(e.margin[2]);
  // With no margin this outline would coincide with the box's own; the content outline is skipped
  // for the same reason.
  if (marginX > 0 || marginY > 0) {
    fill({b.X - left, b.Y - top, b.W + marginX, b.H + marginY}, 1, {}, {}, kMarginOutline);
  }
  float insetL = e.pad[3] + e.border[3], insetT = e.pad[0] + e.border[0];
  float insetX = insetL + e.pad[1] + e.border[1], insetY = insetT + e.pad[2] + e.border[2];
  if (insetX > 0 || insetY > 0) {
    fill({b.X + insetL, b.Y + insetT, b.W - insetX, b.H - insetY}, 1, {}, {}, kContentOutline);
  }
  // Drawn after the other two, so the box's edge stays on top where they touch; children follow
  // and lie over their parent.
  fill(b, 1, {}, {}, kBoxOutline);
  for (node* c = e.first; c != nullptr; c = c->next) debugOutlines(*c);
}

}  // namespace orvo::ui
