// Wheel glides: mouse-wheel notches (and animated reveals) do not jump the
// offsets; each container collects them into a glide whose channels run in
// delta space, and every frame applies what they moved since the last one
// through the clamped scroll step. A notch restarts a 150 ms EaseOut curve
// from where the glide is, so quick notches add up into one smooth motion.

#include <algorithm>
#include <chrono>

#include "orvo/ui/core/runtime.h"
#include "orvo/ui/scroll/scrolling.h"

namespace orvo::ui {
namespace {

Animation wheelCurve() {
  Animation a;
  a.Duration = std::chrono::milliseconds(150);
  a.Ease = EaseOut;
  return a;
}

// A pending target takes precedence over the current one, so callers work with where the channel
// will end up.
double aim(const channel& c) { return c.pending ? c.pendingTo : c.target; }

bool listScrolled(engine& rt, state& st, bool clear) {
  return rt.hooks.listScrolled && rt.hooks.listScrolled(st, clear);
}

// An id can still be listed after its glide was dropped, since the list is only swept in
// glideWheels; the search keeps it from being entered twice.
void addWheeling(engine& rt, uint64_t id) {
  if (std::find(rt.wheeling.begin(), rt.wheeling.end(), id) == rt.wheeling.end())
    rt.wheeling.push_back(id);
}

}  // namespace

double maxScrollX(const state& st) {
  return (st.flags & kFlagScrollX) != 0 ? std::max(0.0, st.contentW - st.w) : 0;
}

double maxScrollY(const state& st) {
  return (st.flags & kFlagScrollY) != 0 ? std::max(0.0, st.contentH - st.h) : 0;
}

// Deltas follow the screen while stored offsets run from the content's start, hence the flip for
// right-to-left. A step that clamps to the present offset returns false before it stops anything:
// at 1390 of 1400, a step of 40 stores 1400, and the next one is refused.
bool scrollBy(engine& rt, state& st, double dx, double dy) {
  if (st.rtl) dx = -dx;
  double x = st.scrollX;
  double y = st.scrollY;
  if ((st.flags & kFlagScrollX) != 0) x = std::clamp(x + dx, 0.0, maxScrollX(st));
  if ((st.flags & kFlagScrollY) != 0) y = std::clamp(y + dy, 0.0, maxScrollY(st));
  if (x == st.scrollX && y == st.scrollY) return false;
  if (st.track != nullptr) st.track->glide.reset();
  if (st.snap != nullptr) snapHalt(*st.snap);
  return storeScroll(rt, st, x, y);
}

bool wheelMoves(const state& st, float dx, float dy) {
  double remX = 0, remY = 0;
  // A reveal's remaining distance is left out because wheelScroll replaces a reveal with a fresh
  // glide instead of adding to it.
  if (st.wheel != nullptr && !st.wheel->reveal) {
    remX = aim(st.wheel->x) - st.wheel->doneX;
    remY = aim(st.wheel->y) - st.wheel->doneY;
  }
  if (st.rtl) {
    dx = -dx;
    remX = -remX;
  }
  // A vertical delta on a vertically scrolling container decides alone; dx is not looked at then,
  // even when y is at its end.
  if (dy != 0 && (st.flags & kFlagScrollY) != 0) {
    double m = maxScrollY(st);
    double p = std::clamp(st.scrollY + remY, 0.0, m);
    return std::clamp(p + dy, 0.0, m) != p;
  }
  if (dx != 0 && (st.flags & kFlagScrollX) != 0) {
    double m = maxScrollX(st);
    double p = std::clamp(st.scrollX + remX, 0.0, m);
    return std::clamp(p + dx, 0.0, m) != p;
  }
  return false;
}

void wheelScroll(engine& rt, state& st, float dx, float dy) {
  base::TimePoint now = rt.now();
  if (st.wheel == nullptr || st.wheel->reveal) {
    st.wheel = std::make_unique<wheelGlide>();
    st.wheel->x = restingChannel(0, now);
    st.wheel->y = restingChannel(0, now);
    addWheeling(rt, st.id);
  }
  // glideWheels gives up a wheel glide whose tracked state has a glide of its own, so that one has
  // to go first.
  if (st.track != nullptr) st.track->glide.reset();
  listScrolled(rt, st, /*clear=*/true);
  wheelGlide& g = *st.wheel;
  advance(g.x, now);
  advance(g.y, now);
  Animation curve = wheelCurve();
  // The notch is added to the old target, not to the value reached so far: a second 40 at value 25
  // heads for 80, not 65.
  if (dx != 0) retarget(g.x, curve, g.x.target + dx);
  if (dy != 0) retarget(g.y, curve, g.y.target + dy);
  if (!rt.inFrame) rt.requestFrame();
}

void glideScroll(engine& rt, node& e, const Animation& a, base::TimePoint now, double tx,
                 double ty) {
  state& st = *e.st;
  double dx = tx - st.scrollX;
  double dy = ty - st.scrollY;
  if (dx == 0 && dy == 0) {
    // Already at the goal, so a running reveal would only lead away from it. A glide started by
    // the wheel is left alone.
    if (st.wheel != nullptr && st.wheel->reveal) st.wheel.reset();
    return;
  }
  if ((e.dir & kDirRTL) != 0) dx = -dx;
  if (st.wheel != nullptr && st.wheel->reveal) {
    const wheelGlide& g = *st.wheel;
    // Compares what the running reveal still has to cover with what is needed now. Within half a
    // unit it carries on, so asking again in later frames does not restart its curve.
    bool sameX = std::abs(aim(g.x) - g.doneX - dx) <= 0.5;
    bool sameY = std::abs(aim(g.y) - g.doneY - dy) <= 0.5;
    if (sameX && sameY) {
      rt.animating = true;
      return;
    }
  }
  auto g = std::make_unique<wheelGlide>();
  g->reveal = true;
  g->x = restingChannel(0, now);
  g->y = restingChannel(0, now);
  headFor(g->x, a, now, dx);
  headFor(g->y, a, now, dy);
  st.wheel = std::move(g);
  addWheeling(rt, st.id);
  if (st.track != nullptr) st.track->glide.reset();
  listScrolled(rt, st, /*clear=*/true);
  if (st.snap != nullptr) snapHalt(*st.snap);
  rt.animating = true;
}

void glideWheels(engine& rt, base::TimePoint now) {
  size_t kept = 0;
  for (size_t i = 0; i < rt.wheeling.size(); i++) {
    uint64_t id = rt.wheeling[i];
    auto found = rt.states.find(id);
    if (found == rt.states.end() || found->second->wheel == nullptr) continue;
    state& st = *found->second;
    const ScrollState* s = st.track;
    // The tracked offsets are floats, so the stored doubles are narrowed before comparing;
    // otherwise rounding alone would look like a write from outside and end the glide.
    bool written = s != nullptr && (s->X != static_cast<float>(st.scrollX) ||
                                    s->Y != static_cast<float>(st.scrollY) || s->glide);
    if (written || listScrolled(rt, st, /*clear=*/false)) {
      st.wheel.reset();
      continue;
    }
    wheelGlide& g = *st.wheel;
    advance(g.x, now);
    advance(g.y, now);
    double dx = g.x.value - g.doneX;
    double dy = g.y.value - g.doneY;
    // Marked as done before the step is applied, so a part lost to clamping is not tried again in
    // the next frame.
    g.doneX = g.x.value;
    g.doneY = g.y.value;
    bool changed = scrollBy(rt, st, dx, dy);
    bool moving = g.x.moving || g.x.pending || g.y.moving || g.y.pending;
    // A zero delta does not end a glide that is still moving, but a real delta that changes
    // nothing means the container is at its edge.
    if ((changed || (dx == 0 && dy == 0)) && moving) {
      rt.animating = true;
      rt.wheeling[kept++] = id;
      continue;
    }
    // Read before the reset, because g refers into the glide that is about to be destroyed.
    bool revealed = g.reveal;
    st.wheel.reset();
    if (revealed && st.snap != nullptr) snapScrolled(rt, st, base::Duration::zero());
  }
  rt.wheeling.resize(kept);
}

}  // namespace orvo::ui
