/*
 * Turns the pointer movement recorded in an element's state into an offset that follows the
 * finger, stops or stretches at bounds, and settles by animation after release. Each setDraggable
 * call runs one step: it renews the record, catches a running motion on a press, follows the
 * pointer, then handles the release or heads for the variable. Two channels hold the shown x and
 * y, while the application's variable holds the held offset or the resting goal, so the two differ
 * during an animation. The record stays live for the frame of the call and the one after, so
 * setDraggable has to be called in each build.
 */
#include "orvo/ui/input/draggable.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "base/error.h"
#include "orvo/ui/core/context.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/core/state.h"
#include "orvo/ui/motion/keyed.h"
#include "orvo/ui/motion/pose.h"

namespace orvo::ui {
namespace {

constexpr float kFlingMax = 8000;
// A thrown position is projected by v / 1000 * 0.998 / 0.002 = v * 0.499 s.
constexpr float kProjectSeconds = 0.998f / 0.002f / 1000;

// An infinity is above the largest float and a NaN fails every comparison, so one test rejects
// both.
bool finiteValue(float v) { return std::abs(v) <= std::numeric_limits<float>::max(); }

void requireFinite(float v, const char* name) {
  if (!finiteValue(v)) base::Fatal(std::string("ui: ") + name + " values must be finite");
}

// kNone counts as movable on both axes in these two tests.
bool movesX(Orientation a) { return a != Orientation::kVertical; }
bool movesY(Orientation a) { return a != Orientation::kHorizontal; }

// The 1 is added on the left because the counters are unsigned: rt.frame - 1 would wrap at frame
// 0. A record of frame 9 is recent in frames 9 and 10, but not in 11.
bool recentFrame(const engine& rt, uint64_t frame) { return frame + 1 >= rt.frame; }

scene::Vec2 channelValues(const draggableRec& r) {
  return {static_cast<float>(r.ch[0].value), static_cast<float>(r.ch[1].value)};
}

// The channels' values, each draggable axis clamped into rigid bounds.
scene::Vec2 shownOf(const draggableRec& r) {
  // Just the returned copy is clamped. A spring may run past a rigid bound in its channel while
  // the element is shown stopped at the edge.
  scene::Vec2 v = channelValues(r);
  if (r.rigid && r.bounded) {
    if (movesX(r.axes)) v.X = std::clamp(v.X, r.bounds.X, r.bounds.X + r.bounds.W);
    if (movesY(r.axes)) v.Y = std::clamp(v.Y, r.bounds.Y, r.bounds.Y + r.bounds.H);
  }
  return v;
}

// Soft bounds clamp here as well, because a resting place has to lie inside either kind. A locked
// axis passes through unchanged.
scene::Vec2 clampInto(const draggableRec& r, scene::Vec2 v) {
  if (!r.bounded) return v;
  if (movesX(r.axes)) v.X = std::clamp(v.X, r.bounds.X, r.bounds.X + r.bounds.W);
  if (movesY(r.axes)) v.Y = std::clamp(v.Y, r.bounds.Y, r.bounds.Y + r.bounds.H);
  return v;
}

void advanceBoth(draggableRec& r, base::TimePoint now) {
  for (channel& c : r.ch)
    if (running(c)) advance(c, now);
}

void restBoth(draggableRec& r, scene::Vec2 v, base::TimePoint now) {
  restAt(r.ch[0], v.X, now);
  restAt(r.ch[1], v.Y, now);
}

// Writes v into the variable; a change makes the view see it in another pass.
void writeOffset(engine& rt, scene::Vec2* at, scene::Vec2 v) {
  // Without this test an idle element would set consumed in each build and keep asking for another
  // pass.
  if (*at == v) return;
  *at = v;
  rt.consumed = true;
}

// The offset followed under the finger: rigid bounds stop it, soft ones
// stretch it with resistance relative to the parent's size.
scene::Vec2 band(const draggableRec& r, const node& n, scene::Vec2 v) {
  // A locked axis returns to its offset at the press, which drops the pointer's movement along it.
  if (!movesX(r.axes)) v.X = r.from.X;
  if (!movesY(r.axes)) v.Y = r.from.Y;
  if (!r.bounded) return v;
  if (r.rigid) return clampInto(r, v);
  const state* box = n.parent != nullptr && n.parent->st != nullptr ? n.parent->st : n.st;
  if (movesX(r.axes)) v.X = Rubberband(v.X, r.bounds.X, r.bounds.X + r.bounds.W, box->w);
  if (movesY(r.axes)) v.Y = Rubberband(v.Y, r.bounds.Y, r.bounds.Y + r.bounds.H, box->h);
  return v;
}

void settle(draggableRec& r, scene::Vec2 target, scene::Vec2 velocity, const Animation& a,
            bool jumping, base::TimePoint now) {
  const float to[2] = {target.X, target.Y};
  const float vel[2] = {velocity.X, velocity.Y};
  for (int i = 0; i < 2; i++) {
    channel& c = r.ch[i];
    // An axis already at its target ignores the release velocity. Without Snap, a release inside
    // the bounds therefore rests where the finger left it.
    if (c.value == to[i]) continue;
    if (jumping) {
      restAt(c, to[i], now);
      continue;
    }
    // Time and velocity are set before retarget so that the animation carries on from the release.
    c.at = now;
    c.velocity = vel[i];
    retarget(c, a, to[i]);
  }
}

void head(draggableRec& r, scene::Vec2 target, const Animation& a, bool jumping,
          base::TimePoint now) {
  const float to[2] = {target.X, target.Y};
  for (int i = 0; i < 2; i++) {
    channel& c = r.ch[i];
    if (jumping) {
      if (running(c) || c.value != to[i]) restAt(c, to[i], now);
      continue;
    }
    // A waiting channel keeps its next goal in pendingTo. Comparing with the old target instead
    // would start the wait again in each frame.
    double dest = c.pending ? c.pendingTo : c.target;
    if (dest != to[i] || (!running(c) && c.value != to[i])) headFor(c, a, now, to[i]);
  }
}

void checkOptions(const DraggableOptions& o) {
  if (static_cast<uint8_t>(o.Axis) > 3)
    base::Fatal("ui: Draggable's Axis must be Horizontal, Vertical or both");
  if (o.Bounds) {
    const scene::Rect& b = *o.Bounds;
    for (float v : {b.X, b.Y, b.W, b.H}) requireFinite(v, "drag bounds");
    if (b.W < 0 || b.H < 0) base::Fatal("ui: Draggable's Bounds must not have a negative size");
  }
  checkAnimationArgs(o.Animation);
  if (o.Animation.Duration == base::Duration{}) physics(o.Animation.Spring);
}

bool answersInput(const node& n) { return !n.IsDisabled() && (n.st->flags & kFlagDisabled) == 0; }

}  // namespace

// The vector is scaled as a whole to keep its direction: (6000, 8000) has length 10000, so k is
// 0.8 and the result (4800, 6400).
scene::Vec2 flingVelocity(scene::Vec2 v) {
  float speed = std::hypot(v.X, v.Y);
  if (!finiteValue(speed)) return {};
  if (speed <= kFlingMax) return v;
  float k = kFlingMax / speed;
  return {v.X * k, v.Y * k};
}

bool draggableLive(const engine& rt, const state& st) {
  return st.dragRec != nullptr && recentFrame(rt, st.dragRec->frame);
}

bool draggableDragging(const engine& rt, const node& n) {
  if (n.st == nullptr || !draggableLive(rt, *n.st)) return false;
  const state& st = *n.st;
  return st.pressed && st.pressButton == 0 && answersInput(n) && st.drag.far;
}

bool draggableRuns(const engine& rt, const state& st) {
  return draggableLive(rt, st) && (running(st.dragRec->ch[0]) || running(st.dragRec->ch[1]));
}

scene::Vec2 draggableShown(const engine& rt, state& st, base::TimePoint now, bool* moving) {
  if (!draggableLive(rt, st)) return {};
  draggableRec& r = *st.dragRec;
  advanceBoth(r, now);
  // moving is only ever set to true, so the caller must initialise it to false.
  if (moving != nullptr && (running(r.ch[0]) || running(r.ch[1]))) *moving = true;
  return shownOf(r);
}

void setDraggable(node& n, scene::Vec2* at, const DraggableOptions& o) {
  // Comes before the early return, so bad options are refused even for an element without an
  // engine or state.
  checkOptions(o);
  if (n.c == nullptr || n.c->rt == nullptr || n.st == nullptr) return;
  engine& rt = *n.c->rt;
  state& st = *n.st;
  n.flags |= kFlagDraggable;
  if (!n.poseSet) setPose(n, Pose{}, Animation{});
  base::TimePoint now = rt.c.now;

  // 1-2: the variable, and a record reset when the element was away.
  bool fresh = st.dragRec == nullptr || !recentFrame(rt, st.dragRec->frame);
  if (st.dragRec == nullptr) st.dragRec = std::make_unique<draggableRec>();
  draggableRec& r = *st.dragRec;
  scene::Vec2* var = at != nullptr ? at : &r.own;
  requireFinite(var->X, "drag offset");
  requireFinite(var->Y, "drag offset");
  if (fresh) {
    // The element's own offset outlives the reset; without a variable it is the only copy of where
    // the element was left.
    scene::Vec2 own = r.own;
    r = draggableRec{};
    r.own = own;
    // The channels begin at rest on the variable, so an element that was away reappears there
    // without an animation.
    r.ch[0] = restingChannel(var->X, now);
    r.ch[1] = restingChannel(var->Y, now);
  }

  // 3: this frame's settings and the shown offset.
  r.frame = rt.frame;
  r.axes = o.Axis == Orientation::kNone ? Orientation::kBoth : o.Axis;
  r.rigid = o.Rigid;
  r.bounded = o.Bounds.has_value();
  r.bounds = o.Bounds.value_or(scene::Rect{});
  advanceBoth(r, now);
  scene::Vec2 shown = shownOf(r);

  // 4-5.
  bool jumping = rt.preferences().ReduceMotion || (rt.frame != 0 && rt.instantFrame == rt.frame);
  bool pressedNow = st.pressed && st.pressButton == 0 && answersInput(n);
  // Covers a press, a drag and a release that all fell between two builds, where pressed was not
  // seen as true. Requiring far leaves out a quick tap.
  bool releasedNow = !st.pressed && st.released && st.drag.far;

  // 6: a press stops a running throw or settle under the finger.
  if (!r.pressing && (pressedNow || releasedNow)) {
    // Has to be read before restBoth, which stops the channels.
    r.caught = running(r.ch[0]) || running(r.ch[1]);
    r.pressing = true;
    r.from = shown;
    restBoth(r, shown, now);
    // The variable held the goal of the stopped motion and now takes the place where it was
    // caught. A press on a resting element leaves it alone.
    if (r.caught) writeOffset(rt, var, shown);
  }

  // 7-8: follow the pointer in the parent's space.
  std::optional<scene::Affine> space = scene::Affine{};
  // A parent transform without an inverse leaves space empty, and the element then does not follow
  // the pointer.
  if (n.parent != nullptr && n.id != kOverlayId) space = n.parent->world.Inverse();
  if (r.pressing && st.drag.far && space) {
    // Both ends are mapped and subtracted, so under a parent scaled by 2 a move of 40 window
    // points becomes an offset of 20.
    scene::Vec2 p0 = space->Point(st.drag.ox, st.drag.oy);
    scene::Vec2 p1 = space->Point(st.drag.ox + st.drag.wx, st.drag.oy + st.drag.wy);
    // Starts from the offset at the press plus the whole movement, so the stretch is not applied
    // again to an already stretched value.
    scene::Vec2 target = band(r, n, {r.from.X + p1.X - p0.X, r.from.Y + p1.Y - p0.Y});
    restBoth(r, target, now);
    writeOffset(rt, var, target);
  }

  // 9: release.
  if (r.pressing && !pressedNow) {
    r.pressing = false;
    if (st.drag.far || r.caught) {
      scene::Vec2 v;
      // A press that ends without a release, for example because the element was disabled, settles
      // with zero velocity.
      if (st.drag.far && st.released && space) {
        scene::Vec2 at0{st.drag.ox + st.drag.wx, st.drag.oy + st.drag.wy};
        v = flingVelocity(space->VectorAt(at0, {st.releaseWX, st.releaseWY}));
      }
      scene::Vec2 pos = channelValues(r);
      scene::Vec2 target = pos;
      if (o.Snap) {
        scene::Vec2 projected = pos;
        if (movesX(r.axes)) projected.X += v.X * kProjectSeconds;
        if (movesY(r.axes)) projected.Y += v.Y * kProjectSeconds;
        // At 100 with 1000 points per second the projection is 100 + 499 = 599; bounds ending at
        // 300 would make Snap receive 300. Its answer is clamped again below.
        target = o.Snap(clampInto(r, projected));
        requireFinite(target.X, "drag offset");
        requireFinite(target.Y, "drag offset");
      }
      if (!movesX(r.axes)) target.X = pos.X;
      if (!movesY(r.axes)) target.Y = pos.Y;
      target = clampInto(r, target);
      // The variable receives the resting place at once, while the channels still travel towards
      // it.
      writeOffset(rt, var, target);
      settle(r, target, v, o.Animation, jumping, now);
      return;
    }
  }

  // 10: idle, heading for the variable (clamped and written back).
  if (!r.pressing) {
    scene::Vec2 want = clampInto(r, *var);
    writeOffset(rt, var, want);
    head(r, want, o.Animation, jumping, now);
  }
}

scene::Vec2 askDragOffset(node& n) {
  if (n.c == nullptr || n.c->rt == nullptr || n.st == nullptr) return {};
  engine& rt = *n.c->rt;
  bool moving = false;
  scene::Vec2 v = draggableShown(rt, *n.st, rt.c.now, &moving);
  if (moving) rt.animating = true;
  return v;
}

}  // namespace orvo::ui
