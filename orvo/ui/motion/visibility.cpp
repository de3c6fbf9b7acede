/*
 * Decides from committed state whether an element is in sight, with margins or a minimum share of
 * its area. Both queries first rule out nodes without a live engine and stale or invisible
 * elements. Without margins they use the stored result; otherwise visibleWithin intersects the box
 * with the window and each clipping ancestor.
 */
#include "orvo/ui/motion/visibility.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "orvo/ui/core/api_support.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/core/state.h"

namespace orvo::ui {
namespace {

// The share of the area that must be visible is compared with this slack,
// so that rounding of the visible box does not deny a full share.
constexpr float kAmountSlack = 0.99999f;

engine* liveEngine(const node& n) { return n.committed() ? n.c->rt : nullptr; }

// Built in the current or previous frame and committed since.
bool builtLately(const engine& rt, const state& st) {
  // In frame 10 a last sighting in frame 9 passes and one in frame 8 fails; a state born in frame
  // 10 has no committed box yet.
  return st.born != rt.frame && rt.lookedSeenOf(st) + 1 >= rt.frame;
}

scene::Rect grown(scene::Rect r, const margins& m) {
  return {r.X - m.left, r.Y - m.top, r.W + m.left + m.right, r.H + m.top + m.bottom};
}

// An empty intersection keeps its corner but loses both sides, so no single leftover side
// survives.
scene::Rect sized(scene::Rect r) {
  if (r.Empty()) return {r.X, r.Y, 0, 0};
  return r;
}

}  // namespace

margins readMargins(std::initializer_list<float> values) {
  std::array<float, 4> s = sides(values);
  return {s[0], s[1], s[2], s[3]};
}

scene::Rect visibleWithin(const engine& rt, const state& st, const margins& m) {
  scene::Rect box = st.world.Bounds({st.x, st.y, st.w, st.h});
  scene::Rect r = sized(box.Intersect(grown({0, 0, rt.winW, rt.winH}, m)));
  // A lifted element escapes its ancestors' clips, so only the window limits it. A lifted ancestor
  // still applies its own clips and then ends the walk.
  if (st.lifted) return r;
  uint64_t id = st.parent;
  while (id != 0 && !r.Empty()) {
    auto found = rt.states.find(id);
    if (found == rt.states.end()) break;
    const state& a = *found->second;
    if (a.clips) {
      // Content just outside a scroller's view counts as within the margin.
      bool scrolls = (a.flags & (kFlagScrollX | kFlagScrollY)) != 0;
      scene::Rect clip = scrolls ? grown(a.clipRect, m) : a.clipRect;
      // Clips are stored in the ancestor's own coordinates and must pass through its transform
      // before they meet r.
      r = sized(r.Intersect(a.world.Bounds(clip)));
    }
    if (a.selfClips) r = sized(r.Intersect(a.world.Bounds(a.selfClip)));
    if (a.lifted) break;
    id = a.parent;
  }
  return r;
}

bool inViewMargin(node& n, std::initializer_list<float> values) {
  engine* rt = liveEngine(n);
  if (rt == nullptr) return false;
  margins m = readMargins(values);
  bool seen = askInView(n);
  if (m.zero()) return seen;
  bool shrinks = m.top < 0 || m.right < 0 || m.bottom < 0 || m.left < 0;
  // Growing margins can only add to the view, so a yes stands; one negative side is enough to
  // require measuring again.
  if (seen && !shrinks) return true;
  if (!builtLately(*rt, *n.st) || n.st->invisible) return false;
  return !visibleWithin(*rt, *n.st, m).Empty();
}

bool inViewAmount(node& n, float amount, std::initializer_list<float> values) {
  // Written as a negation so that NaN also falls back to the plain query.
  if (!(amount > 0)) return inViewMargin(n, values);
  engine* rt = liveEngine(n);
  if (rt == nullptr) return false;
  const state& st = *n.st;
  if (!builtLately(*rt, st) || st.invisible) return false;
  scene::Rect area = st.world.Bounds({st.x, st.y, st.w, st.h});
  if (area.Empty()) return false;
  margins m = readMargins(values);
  scene::Rect seen = m.zero() ? scene::Rect{st.vx, st.vy, st.vw, st.vh} : visibleWithin(*rt, st, m);
  if (seen.Empty()) return false;
  // For a 200 x 40 box and an amount of 0.5, the visible part must reach 8000 * 0.5 * 0.99999 =
  // 3999.96. Amounts above 1 ask for the whole area.
  return std::min(amount, 1.0f) * area.W * area.H * kAmountSlack <= seen.W * seen.H;
}

}  // namespace orvo::ui
