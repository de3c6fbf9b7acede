/*
 * Sizes and places the absolute children of a container once the container's own box is known.
 * layoutAbsolute sends each child one of three ways: against a target element, against the
 * container by anchor points, or by insets; each way ends in layoutBox, which lays out the child's
 * content at the size found. Positions against a target are worked out in window space, where the
 * flip and slide happen, and then made relative to the container. reattach repeats only that
 * positioning, for targets that have moved since.
 */
#include "orvo/ui/layout/placement.h"

#include <algorithm>

#include "orvo/ui/core/node.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/core/state.h"
#include "orvo/ui/layout/layout.h"
#include "orvo/ui/paint/transform.h"
#include "orvo/ui/scroll/scrolling.h"

namespace orvo::ui {

namespace {

// Points a popup keeps free at both ends of the window on each axis.
constexpr float kWindowInset = 4;

// An auto margin adds nothing to a sum; free space is shared out to it only in betweenInsets.
float autoZero(float m) { return isAutoMargin(m) ? 0 : m; }

bool hiddenChain(const node* n) {
  for (; n != nullptr; n = n->parent) {
    if (n->hidden) return true;
  }
  return false;
}

// True only when the element's state was seen in the engine's current frame; without a state or an
// engine there is no such frame to compare, and the answer is false.
bool seenNow(const node& e) {
  return e.st != nullptr && e.st->rt != nullptr && e.st->rt->seenOf(*e.st) == e.st->rt->frame;
}

float attachedWidth(node& e, float g) {
  if (std::optional<float> w = resolveLength(e.width, g)) return clampW(e, *w, g);
  return fitWidth(e, g, g);
}

// Where an attached element goes against a target box (window space),
// relative to the container; records the flips.
scene::Vec2 attachedAt(node& e, const node& container, const scene::Rect& target, float g, float h,
                       float w, float ht) {
  auto [fx1, fy1, fx2, fy2] = attachFractions(e);
  const context& c = *e.c;
  // margin order: top, right, bottom, left
  float mx = autoZero(e.margin[3]) - autoZero(e.margin[1]);
  // The start margin pushes away from the start and the end margin pushes back, giving one signed
  // offset. alongTarget negates it on a flip, so a gap of 6 below a target becomes a gap of 6
  // above it.
  float my = autoZero(e.margin[0]) - autoZero(e.margin[2]);
  auto [flipX, x] = alongTarget(target.X, target.W, fx1, fx2, w, mx, c.w);
  auto [flipY, y] = alongTarget(target.Y, target.H, fy1, fy2, ht, my, c.h);
  e.placed = flipped(e.attach, flipX, flipY);
  if (e.st != nullptr) {
    e.st->placed = e.placed;
    e.st->asked = e.attach;
  }
  // The origin is the element's own anchor point, mirrored on a flipped axis. A menu hung by its
  // top edge (fy2 = 0) that flips above its target gets originY 1, its bottom edge, which still
  // faces the target.
  if (e.originAttached) {
    e.more().originX = flipX ? 1 - fx2 : fx2;
    e.more().originY = flipY ? 1 - fy2 : fy2;
    e.more().originSet = true;
  }
  auto [rx, ry] = relative(e, g, h);
  scene::Vec2 origin = laidOutOrigin(container);
  return {x + rx - origin.X, y + ry - origin.Y};
}

void attachToTarget(node& e, const node& container, float g, float h) {
  float w = attachedWidth(e, g);
  float ht = 0;
  if (std::optional<float> v = resolveLength(e.height, h)) {
    ht = clampH(e, *v, h);
  } else {
    ht = clampH(e, naturalHeight(e, w, h), h);
  }
  scene::Rect target = laidOutVisualBox(*e.extra().popover);
  if ((e.flags & kFlagScrollY) != 0) {
    float v = e.c->h;
    float m = autoZero(e.margin[0]) + autoZero(e.margin[2]);
    // Without an edge-to-edge anchor the popup may use the window's height less 8, twice
    // kWindowInset, and its margins.
    float room = v - 8 - m;
    auto [fx1, fy1, fx2, fy2] = attachFractions(e);
    // Edge to edge, the popup must fit wholly above or below the target, so the larger of the two
    // sides counts, less one window inset and the margins. alongTarget then picks the side.
    if ((fy1 == 1 && fy2 == 0) || (fy1 == 0 && fy2 == 1)) {
      room = std::max(target.Y, v - (target.Y + target.H)) - 4 - m;
    }
    ht = std::min(ht, std::max(room, 0.f));
  }
  scene::Vec2 at = attachedAt(e, container, target, g, h, w, ht);
  e.x = at.X;
  e.y = at.Y;
  layoutBox(e, w, ht);
}

void attachToContainer(node& e, const node& container, float g, float h) {
  float w = attachedWidth(e, g);
  float ht = 0;
  if (std::optional<float> v = resolveLength(e.height, h)) {
    ht = clampH(e, *v, h);
  } else {
    ht = heightAt(e, w, h);
  }
  auto [fx1, fy1, fx2, fy2] = attachFractions(e);
  auto [rx, ry] = relative(e, g, h);
  // Anchor fractions are of the padding box and of the element: at 0.5 and 0.5, a 100 wide element
  // in a 300 wide box starts at 150 - 50 = 100, plus the left border.
  e.x = container.border[3] + fx1 * g - fx2 * w + rx;
  e.y = container.border[0] + fy1 * h - fy2 * ht + ry;
  layoutBox(e, w, ht);
}

// The start of a box held by both insets of an axis: auto margins share the
// free space; over-constrained, the end inset wins only for a box whose
// direction starts at the end (right-to-left).
float betweenInsets(float start, float free, float marginStart, float marginEnd, bool fromEnd) {
  bool autoStart = isAutoMargin(marginStart);
  bool autoEnd = isAutoMargin(marginEnd);
  // Negative free space counts as 0, so a box too large for its insets begins at the start inset
  // instead of moving out past it.
  if (autoStart && autoEnd) return start + std::max(free, 0.f) / 2;
  if (autoStart) return start + std::max(free, 0.f);
  // Adding the free space moves the box to the end inset: with insets of 10 in 300 points and a
  // width of 100, free is 180 and the box starts at 190.
  return marginStart + start + (!autoEnd && fromEnd ? free : 0);
}

void placeByInsets(node& e, const node& container, float g, float h) {
  const std::array<length, 4>& in = e.extra().inset;  // top, right, bottom, left
  std::optional<float> top = resolveLength(in[0], h);
  std::optional<float> right = resolveLength(in[1], g);
  std::optional<float> bottom = resolveLength(in[2], h);
  std::optional<float> left = resolveLength(in[3], g);
  bool rtl = isRTL(e);

  float w = 0;
  // A width that resolves wins over stretching between two insets, and that wins over fitting the
  // content. The height below follows the same order, and needs w first because content height
  // depends on it.
  if (std::optional<float> v = resolveLength(e.width, g)) {
    w = clampW(e, *v, g);
  } else if (left && right) {
    w = clampW(e, g - *left - *right - marginX(e), g);
  } else {
    w = fitWidth(e, g - marginX(e), g);
  }
  float ht = 0;
  if (std::optional<float> v = resolveLength(e.height, h)) {
    ht = clampH(e, *v, h);
  } else if (top && bottom) {
    ht = clampH(e, h - *top - *bottom - marginY(e), h);
  } else {
    ht = heightAt(e, w, h);
  }

  const std::array<float, 4>& m = e.margin;  // top, right, bottom, left
  float x = 0;
  if (left && !right) {
    x = autoZero(m[3]) + *left;
  } else if ((right && !left) || (!left && !right && rtl)) {
    // With neither inset, a right-to-left box lands here too and sits at the right edge, the
    // missing inset counting as 0.
    x = g - right.value_or(0) - w - autoZero(m[1]);
  } else if (!left && !right) {
    x = autoZero(m[3]);
  } else {
    x = betweenInsets(*left, g - *left - *right - w - marginX(e), m[3], m[1], rtl);
  }
  float y = 0;
  // Top wins whenever it is given, and a box with neither inset stays at the top; only a lone
  // bottom inset measures from the bottom edge.
  if (!bottom || top) {
    if (top && bottom) {
      y = betweenInsets(*top, h - *top - *bottom - ht - marginY(e), m[0], m[2], false);
    } else {
      y = autoZero(m[0]) + top.value_or(0);
    }
  } else {
    y = h - *bottom - ht - autoZero(m[2]);
  }
  // Insets count from the padding box, while x and y count from the container's outer corner,
  // hence the borders.
  e.x = x + container.border[3];
  e.y = y + container.border[0];
  layoutBox(e, w, ht);
}

}  // namespace

// Takes the mirrored position only if it overflows strictly less. With t 650, tl 20, ft 1, fo 0, l
// 100 and v 700, the first position is 670 and overflows by 74; the mirrored one is 550 and fits.
std::pair<bool, float> alongTarget(float t, float tl, float ft, float fo, float l, float m,
                                   float v) {
  auto overflow = [&](float p) {
    return std::max(0.f, kWindowInset - p) + std::max(0.f, p + l - (v - kWindowInset));
  };
  float p = t + tl * ft - l * fo + m;
  bool flipped = false;
  float result = p;
  if (overflow(p) > 0) {
    float q = t + tl * (1 - ft) - l * (1 - fo) - m;
    if (overflow(q) < overflow(p)) {
      result = q;
      flipped = true;
    }
  }
  // An edge-to-edge popup is not slid, since that would push it over its own target.
  bool edgeToEdge = (ft == 1 && fo == 0) || (ft == 0 && fo == 1);
  if (!edgeToEdge && overflow(result) > 0) {
    // The lower bound is applied last, so an element longer than the window keeps its start
    // visible at the inset.
    result = std::max(kWindowInset, std::min(result, v - kWindowInset - l));
  }
  return {flipped, result};
}

std::array<float, 4> attachFractions(const node& e) {
  auto [target, own] = unpackAttachment(e.attach);
  bool rtl = isRTL(e);
  auto [tx, ty] = anchorFraction(target, rtl);
  auto [ox, oy] = anchorFraction(own, rtl);
  return {tx, ty, ox, oy};
}

// Recurses up the tree through flowOrigin, which asks for the parent's laid-out origin, so sticky
// shifts of ancestors are included.
scene::Vec2 laidOutOrigin(const node& e) {
  scene::Vec2 o = flowOrigin(e);
  if (!e.sticky || isAbsolute(e) || e.parent == nullptr || e.parent->kind == Kind::kText) return o;
  auto [dx, dy] = stickyShift(e, laidOutOrigin, o.X, o.Y);
  return {o.X + dx, o.Y + dy};
}

scene::Vec2 flowOrigin(const node& e) {
  if (e.parent == nullptr) return {e.x, e.y};
  scene::Vec2 o = laidOutOrigin(*e.parent);
  const node& p = *e.parent;
  if (!isAbsolute(e) && scrolls(p) && p.st != nullptr) {
    double sx = p.st->scrollX;
    // Here scrollX runs from the right end: with content 500 wide in a 300 wide box, scrollX 0
    // shifts the content left by 200.
    if ((p.flags & kFlagScrollX) != 0 && isRTL(p))
      sx = std::max(0.0, p.contentW - p.w) - p.st->scrollX;
    o.X -= static_cast<float>(sx);
    o.Y -= static_cast<float>(p.st->scrollY - p.extra().scrollBase);
  }
  return {o.X + e.x, o.Y + e.y};
}

scene::Rect laidOutBox(const node& e) {
  // An element not seen this frame, a root and a child of a text element have no origin to compute
  // here and answer with Bounds().
  if (seenNow(e) && e.parent != nullptr && e.parent->kind != Kind::kText) {
    scene::Vec2 o = laidOutOrigin(e);
    return {o.X, o.Y, e.w, e.h};
  }
  return e.Bounds();
}

scene::Rect laidOutVisualBox(const node& e) {
  if (!seenNow(e) || e.parent == nullptr || e.parent->kind == Kind::kText) return e.Bounds();
  scene::Affine world;
  for (const node* n = &e; n != nullptr; n = n->parent) {
    scene::Vec2 o = laidOutOrigin(*n);
    // Each ancestor's transform goes in front of the product so far, so it acts on the result of
    // the inner ones.
    world = transformAt(*n, o.X, o.Y).Mul(world);
  }
  return transformRect(world, laidOutBox(e));
}

void layoutAbsolute(node& container) {
  float g = container.w - container.border[3] - container.border[1];
  float h = container.h - container.border[0] - container.border[2];
  for (node* c = container.first; c != nullptr; c = c->next) {
    if (!isAbsolute(*c) || c->hidden) continue;
    if (c->attach != 0) {
      if (node* target = c->extra().popover; target != nullptr) {
        if (hiddenChain(target)) {
          // Hiding the popup also keeps reattach from moving it later in the frame.
          c->hidden = true;
          continue;
        }
        attachToTarget(*c, container, g, h);
      } else {
        attachToContainer(*c, container, g, h);
      }
      continue;
    }
    placeByInsets(*c, container, g, h);
  }
}

void reattach(node& container) {
  float g = container.w - container.border[3] - container.border[1];
  float h = container.h - container.border[0] - container.border[2];
  for (node* c = container.first; c != nullptr; c = c->next) {
    node* target = c->extra().popover;
    if (target == nullptr || c->attach == 0 || !isAbsolute(*c) || c->hidden) continue;
    // The size from layout is kept; only the position and the flips are decided again.
    scene::Vec2 at = attachedAt(*c, container, laidOutVisualBox(*target), g, h, c->w, c->h);
    c->x = at.X;
    c->y = at.Y;
  }
}

void installPlacement(layoutHooks& hooks) {
  hooks.layoutAbsolute = layoutAbsolute;
  hooks.reattach = reattach;
}

}  // namespace orvo::ui
