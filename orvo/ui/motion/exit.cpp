/*
 * Keeps an element on screen after the build has left it out, until its exit motion ends.
 * animateExits runs through the transition records, and for one whose element was not built this
 * frame startExit copies the old subtree into a ghost owned by the record. In each later frame the
 * ghost is attached again to the newly built parent and placed at the sampled box. Close functions
 * of the removed element can wait in the ghost; dropping the record passes them to the engine.
 */
#include "orvo/ui/motion/exit.h"

#include <algorithm>
#include <cmath>

#include "orvo/ui/core/context.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/core/state.h"
#include "orvo/ui/layout/layout.h"

namespace orvo::ui {
namespace {

constexpr uint32_t kGhostDropsFlags = kFlagModal | kFlagRouterPage | kFlagFocusable |
                                      kFlagPressTarget | kFlagTextField | kFlagDraggable |
                                      kFlagFileDrop | kFlagTracksPointer | kFlagTracksHover;

// The test for frame 0 keeps two counters that are both zero from counting as an instant frame.
bool droppedByInstant(const engine& rt, bool instant) {
  return instant && rt.frame != 0 && rt.instantFrame == rt.frame;
}

// Hands the ghost's held close functions to the engine and lets it go.
void releaseGhost(engine& rt, transition& r) {
  // The close functions are moved out before the reset, which would otherwise destroy them without
  // their having run.
  if (r.ghost == nullptr) return;
  for (auto& fn : r.ghost->closes) rt.pendingCloses().push_back(std::move(fn));
  r.ghost.reset();
}

// Drops a record found while walking the map: erases it and returns the
// next position.
template <class It>
It dropAt(engine& rt, transitionSet& set, It at) {
  transition& r = *at->second;
  releaseGhost(rt, r);
  // Clears the state's pointer before the record is erased, but only if it still points to this
  // record.
  if (auto st = rt.states.find(at->first); st != rt.states.end() && st->second->trec == &r)
    st->second->trec = nullptr;
  return set.trans.erase(at);
}

const Motion* childExitOf(const transitionSet& set, const node* parent) {
  for (const childExit& c : set.childExits)
    if (c.e == parent) return &c.m;
  return nullptr;
}

int indexAmongSiblings(const node& n) {
  int i = 0;
  if (n.parent == nullptr) return 0;
  for (const node* c = n.parent->first; c != nullptr && c != &n; c = c->next) i++;
  return i;
}

// The first step of an exit; false when it cannot run and the record goes.
bool startExit(transitionSet& set, transition& r, node& parent, base::TimePoint now, bool reduce) {
  // An exit registered on the parent replaces the element's own. The record must already have an
  // Exit, as it is read right after.
  if (const Motion* m = childExitOf(set, &parent)) r.t.Exit = *m;
  const Motion& m = *r.t.Exit;
  // Reduced motion leaves only fading and blurring; an exit with neither, or one that collapses,
  // removes the element at once.
  if (reduce && ((m.Opacity >= 1 && m.Blur <= 0) || m.Collapse)) return false;
  Animation a = exitAnimation(r);
  if (a.Duration < base::Duration::zero()) return false;
  node& old = *r.elem;
  if (m.Flip) r.t.Exit = mirrored(m, old);
  r.ghost = std::make_unique<ghostCopy>();
  node* ghost = ghostOf(*r.ghost, old);
  r.ghost->root = ghost;
  r.elem = nullptr;
  // The ghost is made absolute in either case, so leaving records whether the element was so
  // before: 2 if it was, else 1.
  ghost->leaving = (old.flags & kFlagAbsolute) != 0 ? 2 : 1;
  ghost->flags |= kFlagAbsolute;
  // Divides out the alpha of the motion already shown, leaving the element's own opacity: 0.4 at
  // alpha 0.5 gives 0.8, and showGhost multiplies it back to 0.4. The floor of 0.001 avoids a
  // division by zero.
  r.opacity = old.opacitySet ? old.opacity / std::max(r.shown.alpha, 0.001f) : 1;
  r.turn = ghost->rare().transform;
  const float was = old.extra().blur;
  // Blurs add as squares: a total of 5 with 4 from the motion leaves 3, and showGhost joins 3 and
  // 4 to 5 again, so the exit starts without a jump.
  r.blur = std::sqrt(std::max(0.0f, was * was - r.shown.blur * r.shown.blur));
  r.gone = r.shown;
  r.collapse = reduce || !r.t.Exit->Collapse ? 0 : collapseAxis(&parent);
  r.headWith(kGroupsAll, a, motionBox(r.gone, *r.t.Exit, r.collapse, reduce), now);
  r.index = indexAmongSiblings(old);
  return true;
}

// Attaches the ghost of a running exit to its parent and shows it at box.
void showGhost(engine& rt, transition& r, node& parent, const tbox& box) {
  node& g = *r.ghost->root;
  // The tree is built anew, so last frame's links are cleared before the ghost is added to this
  // frame's parent.
  g.next = nullptr;
  g.parent = nullptr;
  rt.c.add(&parent, &g);
  parent.ghosts = true;
  if (&parent == rt.c.overlay) rt.overlayExits = true;
  // The content is laid out at the size it had when leaving. If the box has since shrunk, say from
  // 40 to 10 high, it is cut off rather than laid out again.
  layoutBox(g, r.gone.w, r.gone.h);
  if (box.w != r.gone.w || box.h != r.gone.h) {
    g.w = std::max(box.w, 0.0f);
    g.h = std::max(box.h, 0.0f);
    g.flags |= kFlagClipX | kFlagClipY;
  }
  g.x = box.x;
  g.y = box.y;
  g.opacity = std::max(box.alpha, 0.0f) * r.opacity;
  g.opacitySet = true;
  g.more().transform = r.turn;
  if (std::optional<Transform> turn = box.turn())
    g.more().transform = g.more().transform.Then(*turn);
  g.setExtra(&nodeExtra::blur,
             box.blur > 0 ? std::sqrt(r.blur * r.blur + box.blur * box.blur) : r.blur);
  r.shown = box;
  rt.animating = true;
}

}  // namespace

ghostCopy::ghostCopy() = default;
ghostCopy::~ghostCopy() = default;
transition::transition() = default;
transition::~transition() = default;

void registerChildExit(node& n, const Motion& m) {
  engine& rt = *n.c->rt;
  transitionSet& set = passTransitions(rt);
  // One entry per node: a repeated call replaces the motion.
  for (childExit& c : set.childExits) {
    if (c.e == &n) {
      c.m = m;
      return;
    }
  }
  set.childExits.push_back({&n, m});
}

// Without exit settings of its own the exit uses the record's animation. Otherwise a missing
// duration comes from r.duration(), and a missing ease from the Animation if that has a positive
// Duration, or from t.Ease if there is no Animation; EaseOut is the last resort. A duration still
// not positive gives -1, which startExit takes as no exit.
Animation exitAnimation(const transition& r) {
  const ElementTransition& t = r.t;
  if (t.ExitDuration == base::Duration::zero() && t.ExitEase == nullptr) return r.animation();
  base::Duration d = t.ExitDuration;
  if (d == base::Duration::zero()) d = r.duration();
  if (d <= base::Duration::zero()) return Animation{.Duration = base::Duration(-1)};
  Easing ease = t.ExitEase;
  if (ease == nullptr) {
    if (t.Animation)
      ease = t.Animation->Duration > base::Duration::zero() ? t.Animation->Ease : nullptr;
    else
      ease = t.Ease;
  }
  return Animation{.Duration = d,
                   .Ease = ease != nullptr ? ease : EaseOut,
                   .Delay = t.Animation ? t.Animation->Delay : base::Duration::zero()};
}

// Refills the map kept in rt.transitions, so a later call overwrites an earlier result. If ids
// repeat, the last node in pre-order wins.
std::unordered_map<uint64_t, node*>& elementsByID(engine& rt, node& root) {
  std::unordered_map<uint64_t, node*>& byID = rt.transitions->byID;
  byID.clear();
  std::vector<node*> stack{&root};
  while (!stack.empty()) {
    node* n = stack.back();
    stack.pop_back();
    byID[n->id] = n;
    // Children pushed last first, so that the walk is in pre-order.
    size_t at = stack.size();
    for (node* c = n->first; c != nullptr; c = c->next) stack.push_back(c);
    std::reverse(stack.begin() + static_cast<ptrdiff_t>(at), stack.end());
  }
  return byID;
}

// Copies n and its subtree into g, which owns the nodes and states; the returned pointer is valid
// as long as g keeps them.
node* ghostOf(ghostCopy& g, const node& n) {
  auto copy = std::make_unique<node>(n);
  node& c = *copy;
  g.nodes.push_back(std::move(copy));
  // The measurements the memo left in the old state go with the copy, which
  // gets a state of its own.
  if ((n.lay & kLayMeasured) != 0 && n.st != nullptr) measuredToWrite(c);
  if (n.st != nullptr) {
    // The copy's own state: identity and scroll offsets; its layout,
    // measurements, layers and motion records start empty.
    auto st = std::make_unique<state>();
    const state& from = *n.st;
    st->rt = from.rt;
    st->id = from.id;
    st->born = from.born;
    st->rtl = from.rtl;
    st->scrollX = from.scrollX;
    st->scrollY = from.scrollY;
    st->contentW = from.contentW;
    st->contentH = from.contentH;
    st->flags = from.flags;
    c.st = st.get();
    g.states.push_back(std::move(st));
  }
  // The copied links still point into the old tree; the children are linked again below.
  c.parent = c.first = c.last = c.next = nullptr;
  c.slot = kNoSlot;
  c.nchild = 0;
  c.serial = 0;
  c.listRow = false;
  if (c.rareSet) {
    // Drops callbacks and references to other elements, so the ghost neither handles input nor
    // reaches nodes that may be gone.
    nodeRare& rare = c.more();
    rare.activeDescendant = nullptr;
    rare.controls.clear();
    rare.hitFn = nullptr;
    rare.inputFn = nullptr;
    rare.observeFn = nullptr;
  }
  c.scrollWith = nullptr;
  if (c.extraSet) {
    nodeExtra& extra = c.moreExtra();
    extra.track = nullptr;
    extra.list = nullptr;
    extra.textClient = nullptr;
    extra.valueInput = nullptr;
    extra.popover = nullptr;
    extra.focusTo = nullptr;
    extra.barsFrom = nullptr;
    extra.rowsOf = nullptr;
  }
  c.ghosts = false;
  c.lift = false;
  c.poseSet = false;
  c.tl = nullptr;
  c.intrOK = 0;
  c.flags &= ~kGhostDropsFlags;
  c.ignoreInput = true;
  c.ghostCopy = true;
  for (const node* child = n.first; child != nullptr; child = child->next) {
    // A child already leaving is a ghost owned by its own record, so it isn't copied into this
    // one.
    if (child->leaving != 0) continue;
    node* cc = ghostOf(g, *child);
    cc->parent = &c;
    if (c.last == nullptr) {
      c.first = cc;
    } else {
      c.last->next = cc;
    }
    c.last = cc;
    c.nchild++;
  }
  return &c;
}

// Collects the exits first and shows them afterwards, so that records can be dropped and ghosts
// added without disturbing the walk or the lookup by id. rt.transitions must be set.
void animateExits(engine& rt, node& root, base::TimePoint now, bool reduce, bool instant) {
  transitionSet& set = *rt.transitions;
  uint64_t frame = rt.frame;
  std::unordered_map<uint64_t, node*>* byID = nullptr;
  for (auto at = set.trans.begin(); at != set.trans.end();) {
    transition& r = *at->second;
    if (r.built == frame) {
      ++at;
      continue;
    }
    bool fresh = r.ghost == nullptr;
    // A new exit needs the element's node from the frame just before: in frame 12, laid must be
    // 11. A ghost already running isn't tested again.
    if (fresh && (!r.t.Exit || r.held || droppedByInstant(rt, instant) || r.laid + 1 != frame ||
                  r.elem == nullptr)) {
      at = dropAt(rt, set, at);
      continue;
    }
    // Built at the first exit that needs it, so a frame without exits doesn't walk the tree.
    if (byID == nullptr) byID = &elementsByID(rt, root);
    auto parent = byID->find(r.parent);
    // If the parent is gone too, the record goes: a parent that exits carries a copy of this child
    // in its own ghost.
    if (parent == byID->end() || parent->second->leaving != 0 || parent->second->ghostCopy) {
      at = dropAt(rt, set, at);
      continue;
    }
    if (fresh && !startExit(set, r, *parent->second, now, reduce)) {
      at = dropAt(rt, set, at);
      continue;
    }
    set.going.push_back({at->first, &r, parent->second});
    ++at;
  }
  // Ghosts are added in the order of their old sibling places; the id settles ties, so the order
  // doesn't depend on the map.
  std::sort(set.going.begin(), set.going.end(), [](const exitEntry& a, const exitEntry& b) {
    return a.r->index != b.r->index ? a.r->index < b.r->index : a.id < b.id;
  });
  for (const exitEntry& e : set.going) {
    transition& r = *e.r;
    tbox box = r.sample(now, motionBox(r.gone, *r.t.Exit, r.collapse, reduce));
    // Once nothing moves the record is dropped and the ghost isn't attached again.
    if (r.moving == 0) {
      dropTransition(rt, e.id);
      continue;
    }
    showGhost(rt, r, *e.p, box);
  }
  set.going.clear();
}

void dropTransition(engine& rt, uint64_t id) {
  if (rt.transitions == nullptr) return;
  transitionSet& set = *rt.transitions;
  auto at = set.trans.find(id);
  if (at != set.trans.end()) dropAt(rt, set, at);
}

// Delays the state's close functions until the ghost is released. It takes effect only once the
// ghost exists; before that they stay in st.
void holdCloses(engine& rt, state& st) {
  if (rt.transitions == nullptr) return;
  auto at = rt.transitions->trans.find(st.id);
  if (at == rt.transitions->trans.end() || at->second->ghost == nullptr) return;
  std::vector<std::function<base::Error()>>& held = at->second->ghost->closes;
  for (auto& fn : st.closes) held.push_back(std::move(fn));
  st.closes.clear();
}

// Hands over the close functions of every ghost while the ghosts themselves stay. Clearing the
// lists keeps releaseGhost from passing them on a second time.
void releaseCloses(engine& rt) {
  if (rt.transitions == nullptr) return;
  for (auto& [id, r] : rt.transitions->trans) {
    if (r->ghost == nullptr) continue;
    for (auto& fn : r->ghost->closes) rt.pendingCloses().push_back(std::move(fn));
    r->ghost->closes.clear();
  }
}

}  // namespace orvo::ui
