// Sticky elements: laid out in flow, then shifted so that they stay inside
// their scroll container's visible area at the distances their insets give,
// without ever leaving their parent's content box. Placement applies the
// shift with the placed positions of the ancestors; reveals compute it from
// the laid-out ones.

#include <algorithm>
#include <cmath>

#include "orvo/ui/core/runtime.h"
#include "orvo/ui/layout/layout.h"
#include "orvo/ui/scroll/scrolling.h"

namespace orvo::ui {
namespace {

constexpr uint8_t kPointsUnit = 1;
constexpr uint8_t kPercentUnit = 2;

float marginOf(float m) { return std::isinf(m) ? 0 : m; }

// An inset against the view's extent; nothing when unset.
std::optional<float> insetOf(const length& l, float extent) {
  if (l.u == kPointsUnit) return l.v;
  if (l.u == kPercentUnit) return l.v / 100 * extent;
  return std::nullopt;
}

// The followed container's horizontal offset as placement subtracts it.
float followOffset(const node& followed) {
  if (followed.st == nullptr) return 0;
  auto x = static_cast<float>(followed.st->scrollX);
  return isRTL(followed) ? -x : x;
}

// A node's origin without its own follow shift: placement has moved a
// follower by the followed offset, laid-out origins never do.
scene::Vec2 unfollowed(const node& n, originFn origin) {
  scene::Vec2 o = origin(n);
  if (origin == placedOrigin && n.scrollWith != nullptr) o.X += followOffset(*n.scrollWith);
  return o;
}

// How far p's in-flow, visible children reach right of its content box's
// left edge. While placing, the children up to and including e already
// have window positions, the later ones still their laid-out ones.
float childReach(const node& p, const node& e, bool placing) {
  double toLaidOut = 0;
  if (placing) {
    toLaidOut = p.x;
    if (scrolls(p) && p.st != nullptr) {
      double sx = p.st->scrollX;
      if ((p.flags & kFlagScrollX) != 0 && isRTL(p)) sx = std::max(0.0, p.contentW - p.w) - sx;
      toLaidOut -= sx;
    }
  }
  bool placed = placing;
  float reach = 0;
  for (const node* c = p.first; c != nullptr; c = c->next) {
    double x = placed ? c->x - toLaidOut : c->x;
    if (c == &e) placed = false;
    if (isAbsolute(*c) || c->hidden) continue;
    float right = static_cast<float>(x) + c->w + marginOf(c->margin[1]);
    reach = std::max(reach, right - p.border[3] - p.pad[3]);
  }
  return reach;
}

}  // namespace

scene::Vec2 placedOrigin(const node& n) { return {n.x, n.y}; }

float stick(bool hasStart, bool hasEnd, bool endWins, float start, float end, float marginStart,
            float marginEnd, float containStart, float containEnd, float viewStart, float viewEnd) {
  float usableStart = std::min(marginStart, std::max(start - containStart, 0.0f));
  float usableEnd = std::min(marginEnd, std::max(containEnd - end, 0.0f));
  float a = start - usableStart;
  float b = end + usableEnd;
  float s = 0;
  auto startRule = [&] {
    if (hasStart && a + s < viewStart) s = std::min(viewStart - a, std::max(s, containEnd - b));
  };
  auto endRule = [&] {
    if (hasEnd && b + s > viewEnd) s = std::max(viewEnd - b, std::min(s, containStart - a));
  };
  // The rule applied last wins when both cannot be met.
  if (endWins) {
    startRule();
    endRule();
  } else {
    endRule();
    startRule();
  }
  return s;
}

std::pair<float, float> stickyShift(const node& e, originFn origin, float x, float y) {
  const std::array<length, 4>& in = e.extra().inset;  // top, right, bottom, left
  if (in[0].u == 0 && in[1].u == 0 && in[2].u == 0 && in[3].u == 0) return {0, 0};
  if (e.parent == nullptr) return {0, 0};
  const node& p = *e.parent;
  scene::Vec2 po = unfollowed(p, origin);
  float left = po.X + p.border[3] + p.pad[3];
  float top = po.Y + p.border[0] + p.pad[0];
  float width = p.w - padBorderX(p);
  float height = p.h - padBorderY(p);
  if (p.scrollWith != nullptr) {
    left -= followOffset(*p.scrollWith);
    width = std::max(width, childReach(p, e, origin == placedOrigin));
  }
  if (scrolls(p) && p.st != nullptr) {
    bool scrollX = (p.flags & kFlagScrollX) != 0;
    double sx = p.st->scrollX;
    if (scrollX && isRTL(p)) sx = std::max(0.0, p.contentW - p.w) - sx;
    left -= static_cast<float>(sx);
    top -= static_cast<float>(p.st->scrollY - p.extra().scrollBase);
    width = std::max(width, static_cast<float>(p.contentW) - padBorderX(p));
    height = std::max(height, static_cast<float>(p.contentH) - padBorderY(p));
  }
  width = std::max(width, 0.0f);
  height = std::max(height, 0.0f);

  // The views: the nearest ancestor scrolling on the axis (from the parent
  // up), else the topmost one.
  const node* viewX = nullptr;
  const node* viewY = nullptr;
  const node* topmost = &p;
  for (const node* a = &p; a != nullptr; a = a->parent) {
    if (viewX == nullptr && ((a->flags & kFlagScrollX) != 0 || a->scrollWith != nullptr)) viewX = a;
    if (viewY == nullptr && (a->flags & kFlagScrollY) != 0) viewY = a;
    topmost = a;
  }
  if (viewX == nullptr) viewX = topmost;
  if (viewY == nullptr) viewY = topmost;
  scene::Vec2 ox = unfollowed(*viewX, origin);
  scene::Vec2 oy = unfollowed(*viewY, origin);
  float viewLeft = ox.X + viewX->border[3];
  float viewRight = ox.X + viewX->w - viewX->border[1];
  float viewTop = oy.Y + viewY->border[0];
  float viewBottom = oy.Y + viewY->h - viewY->border[2];

  std::optional<float> insetTop = insetOf(in[0], viewBottom - viewTop);
  std::optional<float> insetBottom = insetOf(in[2], viewBottom - viewTop);
  std::optional<float> insetLeft = insetOf(in[3], viewRight - viewLeft);
  std::optional<float> insetRight = insetOf(in[1], viewRight - viewLeft);

  float dy = stick(insetTop.has_value(), insetBottom.has_value(), /*endWins=*/false, y, y + e.h,
                   marginOf(e.margin[0]), marginOf(e.margin[2]), top, top + height,
                   viewTop + insetTop.value_or(0), viewBottom - insetBottom.value_or(0));
  float dx = stick(insetLeft.has_value(), insetRight.has_value(), isRTL(e), x, x + e.w,
                   marginOf(e.margin[3]), marginOf(e.margin[1]), left, left + width,
                   viewLeft + insetLeft.value_or(0), viewRight - insetRight.value_or(0));
  return {dx, dy};
}

}  // namespace orvo::ui
