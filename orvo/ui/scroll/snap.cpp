// Scroll snapping. Every placement of a snapping container collects the
// offsets at which its targets count as snapped (a point, or a range for a
// target larger than the view) and keeps the container resting on its
// target while the layout moves. A wheel notch, page key or track click
// becomes a glide to the next snap position in its direction; free
// scrolling settles on the nearest one after a pause. Mandatory snapping
// always lands on a position; proximity snapping only when one lies within
// a third of the view.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <tuple>

#include "orvo/ui/core/runtime.h"
#include "orvo/ui/layout/layout.h"
#include "orvo/ui/scroll/scrolling.h"

namespace orvo::ui {
namespace {

// Positions closer than this count as the same.
constexpr double kSame = 0.5;

Animation snapSpring() {
  Animation a;
  a.Spring.Duration = std::chrono::milliseconds(400);
  return a;
}

// Test found rather than at, since 0 is an ordinary snap position.
struct nearest {
  uint64_t id = 0;
  bool found = false;
  double at = 0;
};

// The area position nearest to w; with a direction (its sign) only
// positions more than half a point beyond f that way count.
nearest nearestSnap(const std::vector<snapArea>& areas, int direction, double f, double w) {
  nearest best;
  for (const snapArea& a : areas) {
    // A point area yields its position; a range yields w itself when w lies inside.
    double candidate = std::clamp(w, a.lo, a.hi);
    // From f = 0 with w = 40 and positions 0 and 200, the position 0 is skipped although it is
    // nearer, so a small notch still reaches 200.
    if (direction != 0 && (candidate - f) * direction <= kSame) continue;
    // The strict comparison lets the earlier area win a tie.
    if (best.found && !(std::abs(candidate - w) < std::abs(best.at - w))) continue;
    best = {a.id, true, candidate};
  }
  return best;
}

// Returns null when the target is no longer among the collected areas, for instance after its
// element was removed.
const snapArea* areaOf(const std::vector<snapArea>& areas, uint64_t id) {
  for (const snapArea& a : areas) {
    if (a.id == id) return &a;
  }
  return nullptr;
}

// The offset and rest target that keep the container on its target.
std::pair<double, uint64_t> keep(const snapState& s, const std::vector<snapArea>& areas,
                                 uint64_t restID, bool force, double o) {
  // A known target is followed however far the layout moved it: resting at 200, a target now at
  // 250 gives 250.
  if (const snapArea* a = restID != 0 ? areaOf(areas, restID) : nullptr)
    return {std::clamp(o, a->lo, a->hi), restID};
  nearest n = nearestSnap(areas, 0, o, o);
  // A target within half a point is adopted without moving the offset.
  if (n.found && std::abs(n.at - o) <= kSame) return {o, n.id};
  // Mandatory snapping jumps to the nearest position only when the resting target was lost or the
  // caller forces it. Otherwise the offset stays where it is, without a target.
  if (n.found && s.mandatory && (restID != 0 || force)) return {n.at, n.id};
  return {o, 0};
}

// Where a step from f that would reach w lands, and on which target.
std::pair<double, uint64_t> land(const snapState& s, const std::vector<snapArea>& areas,
                                 bool withDirection, uint64_t fallback, double f, double w,
                                 double view) {
  // An axis without targets takes the plain step.
  if (areas.empty()) return {w, 0};
  int direction = 0;
  if (withDirection) direction = w > f ? 1 : (w < f ? -1 : 0);
  nearest n = nearestSnap(areas, direction, f, w);
  if (withDirection && direction == 0) n.found = false;
  // Mandatory snapping stays at f when nothing lies ahead, which is how a notch past the last page
  // ends without movement; proximity scrolls on freely to w.
  if (!n.found) return s.mandatory ? std::pair{f, fallback} : std::pair{w, uint64_t{0}};
  // With a view of 600 the reach is 200: a step ending at 1040 lands on a target at 1000, one
  // ending at 1250 stays there.
  if (s.mandatory || std::abs(n.at - w) <= view / 3) return {n.at, n.id};
  return {w, 0};
}

// Collects the snap areas of e (at p relative to the container) and its
// descendants.
void collect(snapState& s, const node& container, const node& e, double px, double py, double mx,
             double my) {
  if (e.hidden || e.leaving != 0) return;
  bool scrollX = (container.flags & kFlagScrollX) != 0;
  bool scrollY = (container.flags & kFlagScrollY) != 0;
  // The low four bits hold the horizontal alignment and the high four the vertical one, stored as
  // the Align value plus one so that 0 means no snapping on that axis.
  uint8_t alignX = e.extra().snapAlign & 0x0F;
  uint8_t alignY = e.extra().snapAlign >> 4;
  auto area = [&](uint8_t code, double p, float size, float inset, double view, double m,
                  bool mirror) {
    // a is the offset that lines up the start edges of target and view, b the one that lines up
    // the end edges. A target of 1000 at 0 in a view of 600 gives a = 0 and b = 400.
    double a = p - inset;
    double b = p + size - inset - view;
    if (mirror) {
      // Right-to-left offsets count from the other end, so start and end trade places: with m =
      // 720, a = 400 and b = 320 become 400 and 320. The new a waits in a temporary because b
      // still needs the old one.
      double mirroredA = m - b;
      b = m - a;
      a = mirroredA;
    }
    snapArea out{0, 0, e.id};
    // A target at least as large as the view covers it at every offset from a to b, and its
    // alignment is then ignored.
    if (b >= a) {
      out.lo = a;
      out.hi = b;
    } else {
      Align align = code - 1;
      double at = align == kAlignStart ? a : (align == kAlignEnd ? b : (a + b) / 2);
      out.lo = at;
      out.hi = at;
    }
    // Edge targets may ask for offsets the container cannot reach; they snap at the nearest
    // reachable one.
    out.lo = std::clamp(out.lo, 0.0, m);
    out.hi = std::clamp(out.hi, 0.0, m);
    return out;
  };
  if (alignX != 0 && scrollX) {
    s.x.push_back(area(alignX, px, e.w, container.border[3] + container.pad[3], s.view[0], mx,
                       isRTL(container)));
  }
  if (alignY != 0 && scrollY) {
    s.y.push_back(
        area(alignY, py, e.h, container.border[0] + container.pad[0], s.view[1], my, false));
  }
  // Comes after the areas are added, so a nested scroller can itself be a target while its
  // contents are left to it.
  if (scrolls(e) || e.kind == Kind::kText) return;
  for (const node* c = e.first; c != nullptr; c = c->next) {
    if (isAbsolute(*c)) continue;
    collect(s, container, *c, px + c->x, py + c->y, mx, my);
  }
}

void glideTo(engine& rt, state& st, snapState& s, base::TimePoint now, double x, double y,
             uint64_t idX, uint64_t idY) {
  s.settling = false;
  // Drops the other movers of this container, so that they do not pull against the snap glide. The
  // list's flag is cleared as well, since snapStep halts when that hook reports a move.
  if (st.track != nullptr) st.track->glide.reset();
  if (rt.hooks.listScrolled) rt.hooks.listScrolled(st, /*clear=*/true);
  st.wheel.reset();
  // With reduced motion the offset jumps and gliding stays false, which snapStep reads after the
  // call.
  if (rt.preferences().ReduceMotion) {
    s.gliding = false;
    s.rest[0] = idX;
    s.rest[1] = idY;
    storeScroll(rt, st, x, y);
    return;
  }
  // A running glide keeps its channels and is only given a new goal.
  if (!s.gliding) {
    s.gx = restingChannel(st.scrollX, now);
    s.gy = restingChannel(st.scrollY, now);
    s.doneX = st.scrollX;
    s.doneY = st.scrollY;
    s.gliding = true;
  }
  s.to[0] = idX;
  s.to[1] = idY;
  s.rest[0] = s.rest[1] = 0;
  Animation spring = snapSpring();
  // Channel values and offsets can drift apart when something else moves the container, so the
  // goal is the distance left added to what was already applied: done 50, offset 80 and goal 200
  // give 50 + 120 = 170.
  headFor(s.gx, spring, now, s.doneX + (x - st.scrollX));
  headFor(s.gy, spring, now, s.doneY + (y - st.scrollY));
}

std::pair<bool, bool> notch(engine& rt, state& st, snapState& s, float dx, float dy) {
  // Input deltas count rightwards, right-to-left offsets leftwards.
  if (st.rtl) dx = -dx;
  if ((st.flags & kFlagScrollX) == 0) dx = 0;
  if ((st.flags & kFlagScrollY) == 0) dy = 0;
  if (!((dx != 0 && !s.x.empty()) || (dy != 0 && !s.y.empty()))) return {false, false};
  double fx = st.scrollX, fy = st.scrollY;
  uint64_t tx = s.rest[0], ty = s.rest[1];
  // Steps add up from the running glide's goal, not from the offset on screen: a second notch on
  // the way to page 1 aims for page 2. The sum turns the channel's goal back into an offset, the
  // reverse of the headFor calls in glideTo.
  if (s.gliding) {
    fx = s.gx.target + st.scrollX - s.doneX;
    fy = s.gy.target + st.scrollY - s.doneY;
    tx = s.to[0];
    ty = s.to[1];
  }
  double lx = fx, ly = fy;
  double mx = maxScrollX(st), my = maxScrollY(st);
  if (dx != 0 && std::clamp(fx + dx, 0.0, mx) != fx) {
    std::tie(lx, tx) =
        land(s, s.x, /*withDirection=*/true, tx, fx, std::clamp(fx + dx, 0.0, mx), s.view[0]);
  }
  if (dy != 0 && std::clamp(fy + dy, 0.0, my) != fy) {
    std::tie(ly, ty) =
        land(s, s.y, /*withDirection=*/true, ty, fy, std::clamp(fy + dy, 0.0, my), s.view[1]);
  }
  // Input towards a snapping axis that leads nowhere still counts as consumed.
  if (std::abs(lx - fx) <= kSame && std::abs(ly - fy) <= kSame) return {false, true};
  glideTo(rt, st, s, rt.now(), lx, ly, tx, ty);
  return {true, true};
}

// The per-frame work of one controller; true while it needs frames.
bool snapStep(engine& rt, state& st, snapState& s, base::TimePoint now) {
  const ScrollState* track = st.track;
  // The offsets are narrowed to float as the tracked state holds them; compared as doubles, a
  // rounding difference would pass for a write by the caller and halt the glide.
  bool written = track != nullptr && (track->X != static_cast<float>(st.scrollX) ||
                                      track->Y != static_cast<float>(st.scrollY) || track->glide);
  bool listMoved = rt.hooks.listScrolled && rt.hooks.listScrolled(st, /*clear=*/false);
  if ((st.flags & (kFlagScrollX | kFlagScrollY)) == 0 || written || listMoved) {
    snapHalt(s);
    return false;
  }
  if (s.settling) {
    // Stays listed while the thumb is held, so settling resumes on release.
    if (rt.scrollDrag == &st) return true;
    if (now < s.settleAt) {
      rt.scheduleAt(s.settleAt);
      return true;
    }
    s.settling = false;
    // Start and goal are both the current offset, so without a direction the nearest target on
    // either side can win.
    auto [lx, idX] = land(s, s.x, /*withDirection=*/false, 0, st.scrollX, st.scrollX, s.view[0]);
    auto [ly, idY] = land(s, s.y, /*withDirection=*/false, 0, st.scrollY, st.scrollY, s.view[1]);
    if (std::abs(lx - st.scrollX) <= kSame && std::abs(ly - st.scrollY) <= kSame) {
      s.rest[0] = idX;
      s.rest[1] = idY;
      return false;
    }
    glideTo(rt, st, s, now, lx, ly, idX, idY);
    if (s.gliding) rt.animating = true;
    return s.gliding;
  }
  if (!s.gliding) return false;
  advance(s.gx, now);
  advance(s.gy, now);
  // Only the change since the last frame is added, which preserves shifts made by layout in the
  // meantime. The done values advance even where the clamp cut the move, so the lost part is not
  // applied later.
  double x = std::clamp(st.scrollX + (s.gx.value - s.doneX), 0.0, maxScrollX(st));
  double y = std::clamp(st.scrollY + (s.gy.value - s.doneY), 0.0, maxScrollY(st));
  s.doneX = s.gx.value;
  s.doneY = s.gy.value;
  storeScroll(rt, st, x, y);
  if (s.gx.moving || s.gx.pending || s.gy.moving || s.gy.pending) {
    rt.animating = true;
    return true;
  }
  s.gliding = false;
  // From here on placement holds the container on these targets.
  s.rest[0] = s.to[0];
  s.rest[1] = s.to[1];
  return false;
}

}  // namespace

void snapHalt(snapState& s) {
  s.gliding = false;
  s.settling = false;
  s.rest[0] = s.rest[1] = 0;
}

void snapScrolled(engine& rt, state& st, base::Duration delay) {
  if (st.snap == nullptr) return;
  // Halting clears settling too, so it has to precede the lines that set it. Each further call
  // pushes the deadline back.
  snapHalt(*st.snap);
  st.snap->settling = true;
  st.snap->settleAt = rt.now() + delay;
  snapFrame(rt, st.id);
}

// Walks outwards from the revealed node and picks the innermost snap target. The choice is only
// stored; the next placement applies it, once the areas are collected anew.
void snapRevealed(snapState& s, const node& revealed, const node& container) {
  uint64_t target = 0;
  for (const node* n = &revealed; n != nullptr && n != &container; n = n->parent) {
    // Targets inside a nested scroll container are that container's own.
    if (n != &revealed && scrolls(*n)) target = 0;
    // Runs after the reset above, so a nested scroller may itself become the target.
    if (target == 0 && n->extra().snapAlign != 0) target = n->id;
  }
  s.reveal = target;
  snapHalt(s);
}

void placeSnaps(node& e) {
  state& st = *e.st;
  engine& rt = *st.rt;
  if (e.extra().snap == SnapNone) {
    st.snap.reset();
    return;
  }
  // Remembered because only the first placement may force a mandatory container onto a position.
  bool existed = st.snap != nullptr;
  if (!existed) st.snap = std::make_unique<snapState>();
  snapState& s = *st.snap;
  s.mandatory = e.extra().snap == SnapMandatory;
  s.x.clear();
  s.y.clear();
  // Must be set before collect, which measures each target against it.
  s.view[0] = std::max(0.0f, e.w - padBorderX(e));
  s.view[1] = std::max(0.0f, e.h - padBorderY(e));
  double mx = (e.flags & kFlagScrollX) != 0 ? std::max(0.0, e.contentW - e.w) : 0;
  double my = (e.flags & kFlagScrollY) != 0 ? std::max(0.0, e.contentH - e.h) : 0;
  for (const node* c = e.first; c != nullptr; c = c->next) {
    if (isAbsolute(*c)) continue;
    collect(s, e, *c, c->x, c->y + e.extra().scrollBase, mx, my);
  }
  double x = st.scrollX, y = st.scrollY;
  if (s.reveal != 0) {
    uint64_t revealed = s.reveal;
    // A reveal is used up by one placement, and it ends any glide or settling.
    s.reveal = 0;
    snapHalt(s);
    if (const snapArea* a = areaOf(s.x, revealed)) {
      x = std::clamp(x, a->lo, a->hi);
      s.rest[0] = revealed;
    } else {
      // An axis without the revealed target only adopts a position it already rests on.
      std::tie(x, s.rest[0]) = keep(s, s.x, 0, /*force=*/false, x);
    }
    if (const snapArea* a = areaOf(s.y, revealed)) {
      y = std::clamp(y, a->lo, a->hi);
      s.rest[1] = revealed;
    } else {
      std::tie(y, s.rest[1]) = keep(s, s.y, 0, /*force=*/false, y);
    }
  } else {
    // The areas are fresh by now, but the offset belongs to the glide, the pending settle or the
    // drag.
    if (s.gliding || s.settling || rt.scrollDrag == &st) return;
    bool force = !existed && s.mandatory;
    std::tie(x, s.rest[0]) = keep(s, s.x, s.rest[0], force, x);
    std::tie(y, s.rest[1]) = keep(s, s.y, s.rest[1], force, y);
  }
  storeScroll(rt, st, x, y);
}

std::pair<bool, bool> snapNotch(engine& rt, state& st, float dx, float dy) {
  if (st.snap == nullptr) return {false, false};
  std::pair<bool, bool> r = notch(rt, st, *st.snap, dx, dy);
  if (r.first) snapFrame(rt, st.id);
  return r;
}

void snapFrame(engine& rt, uint64_t id) {
  // Listing an id twice would step its glide twice per frame.
  if (std::find(rt.snapping.begin(), rt.snapping.end(), id) == rt.snapping.end())
    rt.snapping.push_back(id);
  if (!rt.inFrame) rt.requestFrame();
}

void glideSnaps(engine& rt, base::TimePoint now) {
  size_t kept = 0;
  for (size_t i = 0; i < rt.snapping.size(); i++) {
    uint64_t id = rt.snapping[i];
    auto found = rt.states.find(id);
    if (found == rt.states.end() || found->second->snap == nullptr) continue;
    state& st = *found->second;
    // Compacts the list in place: kept never passes i, so no unread id is overwritten. Ids whose
    // state or controller is gone drop out.
    if (snapStep(rt, st, *st.snap, now)) rt.snapping[kept++] = id;
  }
  rt.snapping.resize(kept);
}

}  // namespace orvo::ui
