/*
 * Moves elements from the box they last had to the one layout just gave them, a step each frame.
 * During a build, registerTransition only queues the element; animateLayout later reads the
 * laid-out boxes into per-id records, decides for each whether it enters, waits, jumps, glides or
 * just follows, and show writes the sampled box onto the node. The records outlive the frame and
 * carry the running channels, while the queue belongs to one pass. Exits run after the queued
 * elements have been stepped, and elements waiting for them are released last.
 */
#include "orvo/ui/motion/transition.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <numbers>

#include "orvo/internal/scene/fold.h"
#include "orvo/ui/core/context.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/core/state.h"
#include "orvo/ui/input/draggable.h"
#include "orvo/ui/input/focus_move.h"
#include "orvo/ui/layout/layout.h"
#include "orvo/ui/layout/layout_hooks.h"
#include "orvo/ui/motion/color_transition.h"
#include "orvo/ui/motion/exit.h"
#include "orvo/ui/motion/match.h"
#include "orvo/ui/paint/effect_layer.h"
#include "orvo/ui/paint/opacity_group.h"

namespace orvo::ui {
namespace {

using std::chrono::milliseconds;

constexpr base::Duration kDefaultDuration = milliseconds(200);
// Indexed like tbox and transition::ch: x, y, w, h, alpha, scale, rot, blur. Alpha and blur share
// the fade group, so they start together and the group runs until both are done.
constexpr std::array<uint8_t, 8> kGroupOf = {kGroupPosition,  kGroupPosition, kGroupWidth,
                                             kGroupHeight,    kGroupFade,     kGroupTransform,
                                             kGroupTransform, kGroupFade};

bool channelRuns(const channel& c) { return c.moving || c.pending; }

tbox restingBox(const node& n) { return tbox{.x = n.x, .y = n.y, .w = n.w, .h = n.h}; }

bool hiddenUp(const node& n) {
  for (const node* a = &n; a != nullptr; a = a->parent)
    if (a->hidden) return true;
  return false;
}

// instantFrame 0 means no request, so it must not match a frame counter that is itself 0.
bool instantNow(const engine& rt) { return rt.instantFrame != 0 && rt.instantFrame == rt.frame; }

// Writes a box onto the node.
void apply(node& n, const transition& r, const tbox& box) {
  // Layout is redone only when the size differs from what the node already has. An overshooting
  // spring can take a size below zero, hence the clamp.
  if (box.w != n.w || box.h != n.h) {
    float w = std::max(box.w, 0.0f);
    float h = std::max(box.h, 0.0f);
    // A collapse takes precedence over ScaleContent: clipping leaves the children where they were
    // laid out, so they don't reflow as the box shrinks to nothing.
    if (r.collapse != 0) {
      // The content keeps its layout and is clipped meanwhile.
      n.w = w;
      n.h = h;
      n.flags |= kFlagClipX | kFlagClipY;
    } else if (r.t.ScaleContent && n.c->rt->matches != nullptr) {
      // The content keeps its own layout and is scaled to the box.
      n.c->rt->matches->scale(n, w, h);
    } else {
      layoutBox(n, w, h);
    }
  }
  n.x = box.x;
  n.y = box.y;
  // The fade multiplies the element's own opacity instead of replacing it: own 0.8 at alpha 0.5
  // shows 0.4. At alpha 1 or above the node is left untouched.
  if (box.alpha < 1) {
    n.opacity = (n.opacitySet ? n.opacity : 1) * std::max(box.alpha, 0.0f);
    n.opacitySet = true;
  }
  if (std::optional<Transform> turn = box.turn())
    n.more().transform = n.more().transform.Then(*turn);
  // Blurs add as the root of the summed squares, as successive Gaussian blurs do: 3 and 4 points
  // give 5.
  if (box.blur > 0) {
    float& blur = n.moreExtra().blur;
    blur = std::sqrt(blur * blur + box.blur * box.blur);
  }
}

// Tests moving twice because sample clears the groups that have ended. On the last step it returns
// the target itself, and rest then settles the channels exactly there.
void show(engine& rt, node& n, transition& r, base::TimePoint now) {
  tbox box = r.target;
  if (r.moving != 0) box = r.sample(now, r.target);
  if (r.moving != 0) {
    rt.animating = true;
  } else {
    r.rest(r.target, now);
  }
  r.shown = box;
  apply(n, r, box);
}

}  // namespace

// Tries a horizontal flip, a vertical one, then both, and takes the first that turns the requested
// placement into the actual one. With a horizontal flip, X = 8 becomes -8. If none fits, m comes
// back unchanged.
Motion mirrored(const Motion& m, const node& n) {
  Motion out = m;
  if (n.attach == 0 || n.placed == n.attach) return out;
  for (int marks = 1; marks <= 3; marks++) {
    bool horizontal = (marks & 1) != 0, vertical = (marks & 2) != 0;
    if (flipped(n.attach, horizontal, vertical) != n.placed) continue;
    if (horizontal) {
      out.X = -out.X;
      out.XPercent = -out.XPercent;
    }
    if (vertical) {
      out.Y = -out.Y;
      out.YPercent = -out.YPercent;
    }
    break;
  }
  return out;
}

// Percentages are taken from the uncollapsed size: with a width of 200, X = 10 and XPercent = 50
// move the box by 110. The early return under reduce also skips scale, rotation and collapse.
tbox motionBox(const tbox& box, const Motion& m, uint8_t axis, bool reduce) {
  tbox s = box;
  s.alpha = std::clamp(m.Opacity, 0.0f, 1.0f);
  s.blur = std::max(m.Blur, 0.0f);
  if (reduce) return s;
  s.x += m.X + m.XPercent / 100 * box.w;
  s.y += m.Y + m.YPercent / 100 * box.h;
  if (m.Scale != 0) s.scale = m.Scale;
  s.rot = m.Rotate;
  if (axis == 1) s.w = 0;
  if (axis == 2) s.h = 0;
  return s;
}

namespace {

void enter(node& n, transition& r, bool reduce, base::TimePoint now, const tbox& box) {
  if (!r.t.Enter) return;
  Motion m = *r.t.Enter;
  if (m.Flip) m = mirrored(m, n);
  // Under reduced motion only fade and blur remain, so a motion with neither has nothing to show.
  // A collapsing one is skipped too, even if it fades.
  if (reduce && ((m.Opacity >= 1 && m.Blur <= 0) || m.Collapse)) return;
  uint8_t axis = 0;
  if (!reduce && m.Collapse) axis = collapseAxis(n.parent);
  // The order matters: rest puts the channels at the starting box but clears collapse, so the axis
  // is set after it, and head then aims the channels at the laid-out box.
  r.rest(motionBox(box, m, axis, reduce), now);
  r.collapse = axis;
  r.head(kGroupsAll, now, box);
}

// The set owns the record and the element's state only points to it, so that pointer is cleared
// before the erase. A state pointing to another record is left alone.
void dropRecord(engine& rt, transitionSet& set, uint64_t id) {
  auto found = set.trans.find(id);
  if (found == set.trans.end()) return;
  if (auto st = rt.states.find(id);
      st != rt.states.end() && st->second->trec == found->second.get())
    st->second->trec = nullptr;
  set.trans.erase(found);
}

// A registration whose element waits for its parent's exits: laid out at
// its box, shown nowhere yet.
void holdUse(engine& rt, transitionSet& set, transitionUse& u, base::TimePoint now) {
  // The held flag brings the element back here in later frames, when it is no longer newly born,
  // until releaseHeld lets it go. Channels, target and shown box follow each new layout meanwhile,
  // so the eventual enter starts from the current place.
  transition& r = *u.r;
  r.held = true;
  r.rest(r.next, now);
  r.target = r.shown = r.next;
  r.laid = rt.frame;
  set.holding.push_back(u);
}

// Must run after animateExits, since it depends on whether the parent still has ghosts. An element
// that goes on waiting is made invisible for this frame and queued again in the next one through
// its held flag.
void releaseHeld(engine& rt, transitionSet& set, base::TimePoint now, bool reduce, bool instant) {
  for (transitionUse& u : set.holding) {
    node& n = *u.e;
    transition& r = *u.r;
    if (n.parent != nullptr && n.parent->ghosts) {
      n.flags |= kFlagInvisible;
      // An invisible element must not keep the focus. The record remembers the loss, and the focus
      // is given back on release only if nothing else has taken it by then.
      if (rt.focused == n.id) {
        rt.focused = 0;
        r.focus = true;
      }
      continue;
    }
    r.held = false;
    if (r.focus) {
      r.focus = false;
      if (rt.focused == 0) {
        focusOn(rt, n.id);
        rt.animating = true;
      }
    }
    if (!instant) enter(n, r, reduce, now, r.next);
    show(rt, n, r, now);
  }
  set.holding.clear();
}

}  // namespace

std::optional<Transform> tbox::turn() const {
  if (scale == 1 && rot == 0) return std::nullopt;
  return Scaling(scale, scale).Then(Rotation(rot));
}

// An explicit Animation wins over Duration and Ease. A negative Duration is passed on as a
// negative length, not as 0, because 0 in the record's own Duration stands for the default.
ui::Animation transition::animation() const {
  if (t.Animation) return *t.Animation;
  if (t.Duration < base::Duration::zero()) return ui::Animation{.Duration = base::Duration(-1)};
  return ui::Animation{.Duration = duration(), .Ease = t.Ease != nullptr ? t.Ease : EaseOut};
}

// For a spring given by stiffness and damping, the length is one undamped period, 2π·sqrt(m/k):
// mass 1 and stiffness 100 give about 628 ms. A spring with neither value set counts as 500 ms.
base::Duration transition::duration() const {
  if (t.Animation) {
    const ui::Animation& a = *t.Animation;
    if (a.Duration > base::Duration::zero()) return a.Duration;
    if (a.Spring.Duration > base::Duration::zero()) return a.Spring.Duration;
    if (a.Spring.Stiffness == 0 && a.Spring.Damping == 0) return milliseconds(500);
    springPhysics p = physics(a.Spring);
    double secondsLong = 2 * std::numbers::pi * std::sqrt(p.m / p.k);
    return base::Duration(static_cast<int64_t>(secondsLong * 1e9));
  }
  if (t.Duration > base::Duration::zero()) return t.Duration;
  if (t.Duration < base::Duration::zero()) return base::Duration::zero();
  return kDefaultDuration;
}

// Size stands for both size bits, so Position with Height gives 1 | 4 = 5, and Size with Width is
// still 6.
uint8_t transition::selection() const {
  if (!t.Position && !t.Size && !t.Width && !t.Height && !t.Colors && !t.Shadows) return 31;
  return static_cast<uint8_t>((t.Position ? 1 : 0) | (t.Size ? 6 : 0) | (t.Width ? 2 : 0) |
                              (t.Height ? 4 : 0) | (t.Colors ? 8 : 0) | (t.Shadows ? 16 : 0));
}

// Adds to the running groups without stopping others, so a position glide can begin while a fade
// continues.
void transition::headWith(uint8_t groups, const ui::Animation& a, const tbox& box,
                          base::TimePoint now) {
  for (size_t i = 0; i < ch.size(); i++)
    if ((kGroupOf[i] & groups) != 0) headFor(ch[i], a, now, box[i]);
  moving |= groups;
}

void transition::head(uint8_t groups, base::TimePoint now, const tbox& box) {
  headWith(groups, animation(), box, now);
}

// Expects target to hold the previous box still, so it must run before the caller stores the new
// one. Positions are shifted: target 50, value 20 and a new x of 80 give value 50. Sizes are
// scaled to keep their relative progress: target 100, value 60 and a new width of 200 give value
// 120. Velocity is scaled with a size but unchanged by a shift.
void transition::follow(uint8_t skip, const tbox& box) {
  for (size_t i = 0; i < 4; i++) {
    uint8_t g = kGroupOf[i];
    if ((g & skip) != 0 || (g & moving) == 0 || box[i] == target[i]) continue;
    channel& c = ch[i];
    float old = target[i];
    // An old size of 0 gives no ratio, so such a size is shifted like a position.
    if (i >= 2 && old > 0) {
      double k = static_cast<double>(box[i]) / old;
      c.value *= k;
      c.velocity *= k;
      c.target *= k;
      c.from *= k;
      c.pendingTo *= k;
      continue;
    }
    double d = static_cast<double>(box[i]) - old;
    c.value += d;
    c.target += d;
    c.from += d;
    c.pendingTo += d;
  }
}

// A group stays in moving while at least one of its channels runs or is pending. Channels of
// groups that don't move are put at box. Once nothing moves, box itself is returned, free of
// rounding from the channels, and the collapse ends.
tbox transition::sample(base::TimePoint now, const tbox& box) {
  tbox out;
  uint8_t still = 0;
  for (size_t i = 0; i < ch.size(); i++) {
    if ((kGroupOf[i] & moving) != 0) {
      advance(ch[i], now);
      if (channelRuns(ch[i])) still |= kGroupOf[i];
    } else {
      ch[i] = restingChannel(box[i], now);
    }
    out[i] = static_cast<float>(ch[i].value);
  }
  moving &= still;
  if (moving != 0) return out;
  collapse = 0;
  return box;
}

void transition::rest(const tbox& box, base::TimePoint now) {
  // A channel already resting at its value is left as it is: a steady frame
  // then writes nothing.
  for (size_t i = 0; i < ch.size(); i++) {
    const channel& c = ch[i];
    bool resting = !c.moving && !c.pending && !c.jumped && c.velocity == 0 && c.value == box[i] &&
                   c.target == box[i];
    if (!resting) ch[i] = restingChannel(box[i], now);
  }
  moving = 0;
  collapse = 0;
}

uint8_t collapseAxis(const node* parent) {
  bool row = parent != nullptr && parent->row && !parent->grid && parent->extra().list == nullptr;
  return row ? 1 : 2;
}

// The layout step calls this as well as registration, so a pass in which nothing registered
// doesn't walk the node pointers of an earlier one. The records in trans are kept.
transitionSet& passTransitions(engine& rt) {
  if (rt.transitions == nullptr) rt.transitions = std::make_unique<transitionSet>();
  transitionSet& set = *rt.transitions;
  if (set.usesEpoch != rt.epoch) {
    set.uses.clear();
    set.childExits.clear();
    set.usesEpoch = rt.epoch;
  }
  return set;
}

void registerTransition(node& n, const ElementTransition& t) {
  static std::once_flag once;
  std::call_once(once, [] {
    linkGroups();
    installColorTransitions();
    // Gliding elements move by translations, which the scene then folds.
    scene::FoldTranslations();
  });
  engine& rt = *n.c->rt;
  if (t.Match.tag != Key::Tag::kNone || t.ScaleContent) matcherOf(rt);
  transitionSet& set = passTransitions(rt);
  // The record pointer stays null until the layout step finds or makes the record. The node must
  // live until then.
  set.uses.push_back({&n, t, nullptr});
}

bool transitioning(const node& n) {
  if (n.c == nullptr || n.c->rt == nullptr || n.st == nullptr) return false;
  const engine& rt = *n.c->rt;
  if (rt.closed) return false;
  const state& st = *n.st;
  // Accepts this frame and the one before: in frame 10, 9 passes and 8 doesn't. A record's built
  // is written only in the layout step, so a question asked during the build still sees the
  // previous frame.
  auto recent = [&](uint64_t frame) { return frame + 1 >= rt.frame; };
  if (st.pose != nullptr && recent(st.pose->frame) &&
      std::any_of(st.pose->ch.begin(), st.pose->ch.end(), channelRuns))
    return true;
  if (draggableRuns(rt, st)) return true;
  const transition* r = st.trec;
  return r != nullptr && recent(r->built) && (r->moving != 0 || r->colorMoving || r->matching);
}

transition* currentTransition(engine& rt, const node& n) {
  if (n.st == nullptr || n.st->trec == nullptr) return nullptr;
  transition* r = n.st->trec;
  // The node is compared as well as the frame, since two nodes with the same id share one record
  // and only the first to be processed owns it.
  return r->built == rt.frame && r->elem == &n ? r : nullptr;
}

void animateLayout(engine& rt, node& root, float w, float h) {
  transitionSet& set = passTransitions(rt);
  // A changed window size makes boxes jump, so content keeps up with the window. The initial -1
  // sizes make the first step instant too.
  bool instant = w != set.laidW || h != set.laidH || instantNow(rt);
  set.laidW = w;
  set.laidH = h;
  rt.exitsBuilt = false;
  rt.overlayExits = false;
  // Having no registrations isn't enough to stop: a remaining record may belong to an element that
  // has just left and still needs its exit.
  if (set.uses.empty() && set.trans.empty()) return;
  base::TimePoint now = rt.c.now;
  bool reduce = rt.preferences().ReduceMotion;
  uint64_t frame = rt.frame;

  // Two loops, because showing a parent can lay out its children again. The first reads the boxes
  // as layout left them, before the second changes any; from then on r.next is the reference, not
  // the node.
  std::vector<transitionUse>& uses = byDepth(set);
  size_t kept = 0;
  for (transitionUse& u : uses) {
    node& n = *u.e;
    if (n.parent == nullptr) continue;
    // Dropping the record means an element that is shown again starts fresh instead of gliding
    // from its old place.
    if (hiddenUp(n)) {
      dropRecord(rt, set, n.id);
      continue;
    }
    std::unique_ptr<transition>& slot = set.trans[n.id];
    if (slot == nullptr) slot = std::make_unique<transition>();
    transition& r = *slot;
    if (r.built == frame) {
      // The last registration of the frame wins.
      if (r.elem == &n) r.t = u.t;
      continue;
    }
    r.fresh = frame != r.laid + 1;
    r.t = u.t;
    r.elem = &n;
    r.parent = n.parent->id;
    r.built = frame;
    r.next = restingBox(n);
    if (r.ghost != nullptr) {
      // Coming back while its exit runs: from wherever the exit took it.
      r.ghost.reset();
      r.fresh = false;
      r.collapse = 0;
      // The channels still hold the exit's last values, so aiming all of them at the new box turns
      // the element round without a jump.
      r.head(kGroupsAll, now, r.next);
    }
    if (n.st != nullptr) n.st->trec = &r;
    if (r.t.Exit || (r.t.Fly && r.t.Match.tag != Key::Tag::kNone)) rt.exitsBuilt = true;
    if (r.t.Exit && n.parent == rt.c.overlay) rt.overlayExits = true;
    u.r = &r;
    // Compacts the list in place: kept never passes the entry being read, and resize cuts off the
    // skipped ones.
    uses[kept++] = u;
  }
  uses.resize(kept);

  for (transitionUse& u : uses) {
    node& n = *u.e;
    transition& r = *u.r;
    const tbox& box = r.next;
    const node* parent = n.parent == rt.c.overlay ? rt.c.root : n.parent;
    // An enter needs an element born in this frame under a parent born earlier, so a newly built
    // subtree doesn't animate its children one by one. For an overlay child, the root's age
    // decides.
    bool entering = r.fresh && !instant && n.st != nullptr && n.st->born == frame &&
                    parent->st != nullptr && parent->st->born != frame;
    if (r.held || (entering && r.t.AfterExits)) {
      holdUse(rt, set, u, now);
      continue;
    }
    if (r.fresh) {
      r.rest(box, now);
      if (entering) enter(n, r, reduce, now, box);
    } else if (instant || (reduce && (r.moving & ~kGroupFade) != 0)) {
      r.rest(box, now);
    } else {
      uint8_t layoutGroups = r.selection() & (kGroupPosition | kGroupWidth | kGroupHeight);
      uint8_t groups = 0;
      if ((layoutGroups & kGroupPosition) != 0 && (box.x != r.target.x || box.y != r.target.y))
        groups = kGroupPosition;
      // A change in one dimension aims every selected size group anew: with Size set, a wider box
      // restarts the height channel as well.
      if (((layoutGroups & kGroupWidth) != 0 && box.w != r.target.w) ||
          ((layoutGroups & kGroupHeight) != 0 && box.h != r.target.h))
        groups |= layoutGroups & (kGroupWidth | kGroupHeight);
      // An element back from its exit can have an older laid frame. Its channels were already
      // aimed at the new box above, so following the change as well would move them twice.
      if (frame == r.laid + 1) r.follow(layoutGroups, box);
      if (!reduce && groups != 0) r.head(groups, now, box);
    }
    r.target = box;
    r.laid = frame;
    show(rt, n, r, now);
  }

  if (rt.matches != nullptr) rt.matches->claim();
  animateExits(rt, root, now, reduce, instant);
  releaseHeld(rt, set, now, reduce, instant);
}

// A stable counting sort. Depths 2, 1, 2 give the starts 0, 0, 1, 3: the depth 1 entry goes to
// slot 0 and the others to 1 and 2 in their old order. The duplicate rule in animateLayout relies
// on that order. The next call overwrites the returned list.
std::vector<transitionUse>& byDepth(transitionSet& set) {
  int deepest = 0;
  for (const transitionUse& u : set.uses) deepest = std::max(deepest, u.e->depth);
  set.depthStarts.assign(static_cast<size_t>(deepest) + 2, 0);
  for (const transitionUse& u : set.uses) set.depthStarts[static_cast<size_t>(u.e->depth) + 1]++;
  for (size_t i = 1; i < set.depthStarts.size(); i++) set.depthStarts[i] += set.depthStarts[i - 1];
  set.sortedUses.resize(set.uses.size());
  for (const transitionUse& u : set.uses)
    set.sortedUses[static_cast<size_t>(set.depthStarts[static_cast<size_t>(u.e->depth)]++)] = u;
  return set.sortedUses;
}

void showAt(node& n, float x, float y, float w, float h) {
  // x and y are window coordinates, so after a new layout the element is placed from origin 0, 0.
  // With an equal size, the subtree is moved by the difference and no layout is needed.
  if (w != n.w || h != n.h) {
    layoutBox(n, w, h);
    n.x = x;
    n.y = y;
    place(n, 0, 0);
    return;
  }
  shift(n, x - n.x, y - n.y);
}

void installTransitions(layoutHooks& hooks) {
  hooks.animateLayout = [](node& root, float w, float h) {
    animateLayout(*root.c->rt, root, w, h);
  };
}

}  // namespace orvo::ui
