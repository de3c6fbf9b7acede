// The commit of the laid-out tree: one depth-first walk that copies what
// hit testing, focus and the next frames' input need from each node of the
// last pass into its element's state, and gathers the frame's hit regions in
// stacking order and the Tab order with each stop's focus scope.

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "orvo/internal/scene/radii.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/input/focus_move.h"
#include "orvo/ui/motion/match.h"
#include "orvo/ui/motion/pose.h"
#include "orvo/ui/motion/transition.h"
#include "orvo/ui/paint/paint.h"
#include "orvo/ui/text/inline_text.h"
#include "orvo/ui/text/text_client.h"

namespace orvo::ui {
namespace {

constexpr uint32_t kClipFlags = kFlagClipX | kFlagClipY | kFlagScrollX | kFlagScrollY;
constexpr uint32_t kScrollFlags = kFlagScrollX | kFlagScrollY;
// Cursor values are stored plus one; this is the text cursor.
constexpr uint8_t kTextCursor = platform::CursorText + 1;

// r, or r with zero size when it is empty.
Rect visible(const Rect& r) {
  if (r.Empty()) return {r.X, r.Y, 0, 0};
  return r;
}

// The hit regions that sticky children added, moved above the content that
// scrolls under them in the second walk over the children; two without
// allocating.
class stickyRanges {
 public:
  void add(int begin, int end) {
    if (count_ < static_cast<int>(inline_.size())) {
      inline_[count_] = {begin, end};
    } else {
      more_.emplace_back(begin, end);
    }
    count_++;
  }
  // Moves the next recorded range to the end of hits, keeping the order
  // inside it.
  void raiseNext(std::vector<hit>& hits) {
    auto [begin, end] = raised_ < static_cast<int>(inline_.size())
                            ? inline_[raised_]
                            : more_[raised_ - inline_.size()];
    raised_++;
    // Ranges raised before lay ahead of this one and have left its place.
    begin -= moved_;
    end -= moved_;
    std::rotate(hits.begin() + begin, hits.begin() + end, hits.end());
    moved_ += end - begin;
  }

 private:
  std::array<std::pair<int, int>, 2> inline_{};
  std::vector<std::pair<int, int>> more_;
  int count_ = 0;
  int raised_ = 0;
  int moved_ = 0;
};

// Copies what a node holds into its state. Most elements have neither side
// set, and assigning an empty callable or pointer still builds a temporary
// and swaps it in, for every element of every frame.
template <class T>
void keep(T& kept, const T& built) {
  if (kept || built) kept = built;
}

// The committed fields of a state, which the commit writes: from the world
// transform up to the layout memo.
void prefetchCommitted(const state& st) {
  const auto* from = reinterpret_cast<const char*>(&st.world);
  const auto* to = reinterpret_cast<const char*>(&st.lay);
  prefetchBytes(from, static_cast<size_t>(to - from));
}

// The bits of a node whose subtree the commit may skip (skipCommit).
constexpr uint8_t kSkipBits = kLayCommit | kLayReplayed;

// What the commit reads first of an element and what the skip check reads
// of its state, a line each: the identity (the slot), its committed ink
// and hit range, the clip it came in, its box and switches, and the scope
// and page it was committed in.
void prefetchSkipCheck(const state& st) {
  __builtin_prefetch(&st.slot);
  __builtin_prefetch(&st.ink);
  __builtin_prefetch(&st.clips);
  __builtin_prefetch(&st.flags);
  __builtin_prefetch(&st.page);
}

// A skipped subtree takes a few loads, each a miss on a large page, and the
// walk goes on at its next sibling, not at the records after it in the
// arena. The sibling's walked fields were asked for at the element before,
// so its state can be asked for now, and the walked fields and ink of the
// sibling after it. Kept out of GCC's interprocedural analysis, which
// counts a prefetch as no effect, finds the function pure and drops its
// calls.
[[gnu::noipa]] void prefetchSiblings(const node& n) {
  const node* next = n.next;
  if (next == nullptr) return;
  if (next->st != nullptr) prefetchSkipCheck(*next->st);
  if (const node* after = next->next) {
    __builtin_prefetch(after);
    __builtin_prefetch(reinterpret_cast<const char*>(after) + 64);
    __builtin_prefetch(&after->ink);
  }
}

// No known start in the last commit's hit list.
constexpr uint32_t kNoHits = UINT32_MAX;

// Rounding in the bounds of a transformed region stays well inside this.
constexpr float kReachSlack = 0.5f;

// What an element inherits from above in the commit, packed so that a
// skipped subtree can check that it is what it was.
uint8_t aboveBits(bool invisibleAbove, bool hiddenAbove, const state* parent) {
  uint8_t bits = (invisibleAbove ? 1 : 0) | (hiddenAbove ? 2 : 0);
  if (parent != nullptr) {
    if ((parent->flags & kFlagDisabled) != 0) bits |= 4;
    if (parent->ignoreInput) bits |= 8;
    if (parent->accessHidden) bits |= 16;
    if (parent->accessDisabled) bits |= 32;
  }
  return bits;
}

// The reach of the focus ring that every element's ink leaves room for.
float ringReach(const paintTheme& look) { return look.FocusRingOffset + look.focusRingWidth(); }

hit hitOf(state& st, const Rect& r, uint32_t flags) {
  Rect b = st.world.Bounds(r);
  return {&st,
          r,
          flags,
          {b.X - kReachSlack, b.Y - kReachSlack, b.W + 2 * kReachSlack, b.H + 2 * kReachSlack}};
}

}  // namespace

void engine::commit(node* root, float width, float height) {
  commits++;
  // A subtree unchanged since the last commit (the layout memo's kLayCommit)
  // is skipped: its states already hold what this commit would write, and
  // its regions are copied from the last commit's list. Only when that
  // commit followed the last layout pass, left its ranges in place and
  // nothing around the tree changed what every element commits.
  std::swap(hits, prevHits);
  skipping = hitsValidAt != 0 && hitsValidAt + 1 == commits && commitLayouts + 1 == layouts &&
             focusedAtCommit == focused && ringAtCommit == ringReach(paintLook) && width == winW &&
             height == winH && !motionAround();
  hitsMoved = false;
  prevBase = skipping ? 0 : kNoHits;
  curBase = 0;
  commitWalked = 0;
  commitSkipped = 0;
  hits.clear();
  webPlaces.clear();
  glassPlaces.clear();
  liftHits.clear();
  lifting = false;
  posed.clear();
  focusOrder.clear();
  focusScopes.clear();
  maxButton = {};
  modal = 0;
  modalLayer = 0;
  commitScope = {};
  commitPage = 0;
  commitHidden = false;
  observers = 0;
  groups.clear();
  winW = width;
  winH = height;
  if (root == nullptr) return;
  hitsShared = true;
  hitsSame = 0;
  commitElement(root, /*invisible=*/false, {0, 0, width, height});
  appendLifted();
  if (hitsShared) {
    // The last list, or its start: it becomes this commit's as it stands.
    std::swap(hits, prevHits);
    hits.resize(hitsSame);
    hitsShared = false;
  }
  inkStale = false;
  arrangeFocus();
  noteGroups(*this);
  hitsValidAt = hitsMoved ? 0 : commits;
  commitLayouts = layouts;
  focusedAtCommit = focused;
  ringAtCommit = ringReach(paintLook);
}

bool engine::motionAround() const {
  if (exitsBuilt || overlayExits) return true;
  if (const transitionSet* t = transitions.get(); t != nullptr) {
    if (!t->trans.empty() || !t->going.empty()) return true;
    if (t->usesEpoch == epoch && (!t->uses.empty() || !t->childExits.empty())) return true;
  }
  if (matches != nullptr) {
    const auto* m = dynamic_cast<const ui::matches*>(matches.get());
    if (m == nullptr || !m->flights.empty() || !m->lifted.empty()) return true;
  }
  return false;
}

bool engine::skipCommit(node& n, state& st, bool invisibleAbove, const Rect& clip,
                        uint32_t prevFrom) {
  if ((n.lay & kSkipBits) != kSkipBits || prevFrom == kNoHits || lifting) return false;
  if (n.parent != nullptr && (n.parent->world.Set || n.parent->id == kOverlayId)) return false;
  // Committed last under a transform that an ancestor has given up since:
  // the stored regions, visible boxes and ink are still where it put them.
  if (st.world.Set) return false;
  if (n.id == kOverlayId || st.clipIn != clip || st.x != n.x || st.y != n.y || st.w != n.w ||
      st.h != n.h || st.scope != commitScope.modal || st.page != commitPage)
    return false;
  const state* parentState = n.parent != nullptr ? n.parent->st : nullptr;
  if (st.above != aboveBits(invisibleAbove, commitHidden, parentState)) return false;
  if (static_cast<size_t>(prevFrom) + st.hitCount > prevHits.size()) return false;
  // An element that takes input added its own region first.
  bool own = !st.invisible && !st.ignoreInput && (st.flags & kFlagPassThrough) == 0;
  if (own && (st.hitCount == 0 || prevHits[prevFrom].st != &st)) return false;
  const uint32_t from = hitsLength();
  if (hitsShared && prevFrom == hitsSame) {
    hitsSame += st.hitCount;
  } else {
    ownHits();
    hits.insert(hits.end(), prevHits.begin() + prevFrom, prevHits.begin() + prevFrom + st.hitCount);
  }
  st.hitOff = from - curBase;
  // Its own world stays the default: neither it nor anything above has a
  // transform.
  n.ink = st.ink;
  n.noCull = st.noCull;
  n.inkLazy = true;
  commitSkipped++;
  return true;
}

void engine::noteGlass(node& n, bool inert, Rect clip) {
  auto* glass = dynamic_cast<NativeGlassMaterial*>(n.rare().material.get());
  if (glass == nullptr || host == nullptr || !host->nativeGlass()) return;
  if (preferences().ReduceTransparency) return;
  if (std::optional<NativeGlassSpec> spec = glass->NativeGlass())
    noteNativeGlass(n, inert, clip, *spec);
}

void engine::addHit(const hit& h) {
  if (hitsShared && hitsSame < prevHits.size() && prevHits[hitsSame] == h) {
    hitsSame++;
    return;
  }
  ownHits();
  hits.push_back(h);
}

void engine::ownHits() {
  if (!hitsShared) return;
  hitsShared = false;
  hits.assign(prevHits.begin(), prevHits.begin() + hitsSame);
}

void engine::appendLifted() {
  if (liftHits.empty()) return;
  ownHits();
  hits.insert(hits.end(), liftHits.begin(), liftHits.end());
  liftHits.clear();
}

Rect engine::lift() {
  ownHits();
  lifting = !lifting;
  std::swap(hits, liftHits);
  return {0, 0, winW, winH};
}

void engine::commitElement(node* n, bool invisibleAbove, Rect clip) {
  state* st = n->st;
  if (st == nullptr) return;
  const uint32_t parentPrev = prevBase, parentCur = curBase;
  const uint32_t prevFrom = parentPrev != kNoHits ? parentPrev + st->hitOff : kNoHits;
  if (skipping && (n->lay & kSkipBits) == kSkipBits) prefetchSiblings(*n);
  if (skipping && skipCommit(*n, *st, invisibleAbove, clip, prevFrom)) return;
  commitWalked++;
  const Rect clipIn = clip;
  const bool hiddenAbove = commitHidden;
  if (const node* far = c.ahead(*n, kPrefetchRecords)) prefetchBytes(far, sizeof(node));
  if (const node* near = c.ahead(*n, kPrefetchStates); near != nullptr && near->st != nullptr)
    prefetchCommitted(*near->st);
  const state* parentState = n->parent != nullptr ? n->parent->st : nullptr;

  bool savedHidden = commitHidden;
  commitHidden = commitHidden || n->hidden;
  focusScope savedScope = enterScope(n);
  uint64_t savedPage = commitPage;

  if (st == pressed && st->input && !n->rare().inputFn) {
    // The element stopped handling input while pressed: it is still told
    // that the press ended, where the pointer was.
    pressLost = st->input;
    scene::Vec2 at = st->local(pointerX, pointerY);
    pressLostX = at.X;
    pressLostY = at.Y;
  }

  st->page = commitPage;
  if ((n->flags & kFlagRouterPage) != 0) commitPage = n->id;

  // Boxes are laid out in window space; the world transform carries only
  // the visual transforms of the element and its ancestors. The overlay root
  // always starts from window space.
  if (n->poseSet) samplePose(*this, *n);
  scene::Affine local;
  if (steps.transformAt != nullptr) local = steps.transformAt(*n, n->x, n->y);
  bool fromParent = n->parent != nullptr && n->id != kOverlayId;
  n->world = fromParent ? n->parent->world.Mul(local) : local;
  st->world = n->world;

  st->clips = (n->flags & kClipFlags) != 0;
  if (st->clips) {
    scene::InnerShape inner = scene::InnerRadii({n->x, n->y, n->w, n->h}, n->radius, n->border);
    st->clipRect = inner.Rect;
    st->clipRadii = inner.Radii;
  }
  selfClipRect self = selfClip(*n);
  st->selfClips = self.ok;
  st->selfClip = self.r;
  st->selfRadius = self.radius;
  keep(st->hitFn, n->rare().hitFn);

  bool inOverlay = n->id == kOverlayId || (n->parent != nullptr && n->parent->id == kOverlayId);
  if (inOverlay) appendLifted();
  const uint32_t hitFrom = hitsLength();
  bool lifted = lifting;
  // The children's regions follow this element's start in both lists.
  prevBase = prevFrom;
  curBase = hitFrom;

  st->lifted = n->lift;
  bool startedLift = n->lift && !lifting;
  if (startedLift) clip = lift();

  st->x = n->x;
  st->y = n->y;
  st->w = n->w;
  st->h = n->h;
  st->parent = n->parent != nullptr ? n->parent->id : 0;
  st->flags = n->flags;
  if (parentState != nullptr && (parentState->flags & kFlagDisabled) != 0)
    st->flags |= kFlagDisabled;
  st->rtl = (n->dir & kDirRTL) != 0;
  const node* anchor = n->extra().popover;
  st->anchor = anchor != nullptr ? anchor->id : 0;
  bool inert = (n->flags & kFlagInert) != 0;
  st->ignoreInput = n->ignoreInput || (parentState != nullptr && parentState->ignoreInput);
  st->accessHidden =
      n->accessHidden || inert || (parentState != nullptr && parentState->accessHidden);
  st->accessDisabled = n->accessDisabled || (parentState != nullptr && parentState->accessDisabled);
  st->cursor = n->cursor;
  st->contextMenu = n->rare().hasContextMenu;
  st->menuButton = n->rare().opensMenu;
  st->role = n->role;
  st->tip = n->tip;
  keep(st->input, n->rare().inputFn);
  keep(st->observe, n->rare().observeFn);
  st->caret = n->extra().caret;
  st->takesText = n->takesText;
  st->noIME = n->inputMethodOff;
  if (st->observe) observers++;
  commitTextClient(*st, *n);
  if (((n->flags & kFlagTextField) != 0 || st->textClient != nullptr) && st->cursor == 0)
    st->cursor = kTextCursor;
  // Text that can be selected shows the I-beam, like a field.
  if (n->kind == Kind::kText && (n->flags & kFlagSelectableText) != 0 && st->cursor == 0)
    st->cursor = kTextCursor;

  Rect bounds = n->world.Bounds({n->x, n->y, n->w, n->h});
  Rect seen = visible(bounds.Intersect(clip));

  float cw = n->w - n->border[1] - n->border[3] - n->pad[1] - n->pad[3];
  float ch = n->h - n->border[0] - n->border[2] - n->pad[0] - n->pad[2];
  st->cx = n->x + n->pad[3] + n->border[3];
  st->cy = n->y + n->pad[0] + n->border[0];
  st->cw = std::max(cw, 0.0f);
  st->ch = std::max(ch, 0.0f);

  if ((n->flags & kScrollFlags) != 0) {
    st->contentW = n->contentW;
    st->contentH = n->contentH;
    st->barInset = n->extra().barInset;
    st->barWidth = paintLook.scrollbarWidth();
  }
  const node* barsFrom = n->extra().barsFrom;
  st->hideScrollbars = (barsFrom != nullptr ? barsFrom : n)->hideScrollbars;

  st->invisible = (n->flags & kFlagInvisible) != 0 || inert || invisibleAbove || n->hidden;
  if (st->invisible) {
    seen.W = 0;
    seen.H = 0;
  }
  st->vx = seen.X;
  st->vy = seen.Y;
  st->vw = seen.W;
  st->vh = seen.H;
  bool takesInput = !st->invisible && !st->ignoreInput;
  bool disabled = (st->flags & kFlagDisabled) != 0;
  // Focus cannot stay on an element that can no longer take it.
  if ((!takesInput || disabled) && focused == n->id) focused = 0;

  keep(st->webView, n->rare().webView);
  if (n->rare().webView != nullptr) noteWebView(*n, st->invisible, clip);
  if (n->rare().material != nullptr) noteGlass(*n, st->invisible, clip);

  if (n->maximizeButton && takesInput && maxButton == Rect{} && seen.W > 0 && seen.H > 0)
    maxButton = seen;

  if ((n->flags & kFlagPassThrough) == 0 && takesInput) {
    if (n->parent != nullptr && n->parent->kind == Kind::kText) {
      for (const Rect& frag : n->extra().frags) addHit(hitOf(*st, frag, n->flags));
    } else {
      addHit(hitOf(*st, {n->x, n->y, n->w, n->h}, n->flags));
    }
  }

  if ((n->flags & kFlagFocusable) != 0 && !disabled && takesInput) {
    focusOrder.push_back(n->id);
    focusScopes.push_back(commitScope);
    bool choosable = n->role == kRoleRadioButton || n->role == kRoleTab;
    if (commitScope.group != 0 && n->checked == kChecked && choosable) {
      auto group = groups.find(commitScope.group);
      if (group != groups.end() && group->second.checked == 0) group->second.checked = n->id;
    }
  }

  // Inline children learn where their text landed before they commit.
  if (n->kind == Kind::kText && n->first != nullptr && !isInlineChild(*n)) placeInline(*n, *n, 0);
  if (isInlineChild(*n)) {
    st->frags.assign(n->extra().frags.begin(), n->extra().frags.end());
  } else if (!st->frags.empty()) {
    st->frags.clear();
  }
  keep(st->copyData, n->rare().copyData);

  Rect inner = clip;
  if (st->clips) inner = visible(n->world.Bounds(st->clipRect).Intersect(clip));

  if (n->zOrder && stages().commitByZ != nullptr) {
    // The layers reorder the regions their children added.
    hitsMoved = true;
    ownHits();
    stages().commitByZ(*this, *n, st->invisible, inner);
  } else {
    stickyRanges sticky;
    // Most elements have neither absolute nor sticky children: the second
    // walk, which on a long list reads every child's record again, is taken
    // only when the first met one.
    bool later = false;
    for (node* child = n->first; child != nullptr; child = child->next) {
      if ((child->flags & kFlagAbsolute) != 0) {
        later = true;
        continue;
      }
      const auto before = static_cast<int>(hitsLength());
      commitElement(child, st->invisible, inner);
      if (child->sticky) {
        later = true;
        sticky.add(before, static_cast<int>(hitsLength()));
      }
    }
    for (node* child = later ? n->first : nullptr; child != nullptr; child = child->next) {
      if ((child->flags & kFlagAbsolute) != 0) {
        commitElement(child, st->invisible, inner);
      } else if (child->sticky) {
        hitsMoved = true;
        ownHits();
        sticky.raiseNext(hits);
      }
    }
  }

  if (startedLift) lift();

  if (n->hidden) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    n->ink = {inf, inf, -inf, -inf};
    n->noCull = false;
  } else {
    setInk(*this, *n, bounds);
  }
  st->ink = n->ink;
  st->noCull = n->noCull;
  st->clipIn = clipIn;
  st->above = aboveBits(invisibleAbove, hiddenAbove, parentState);
  // Regions added while lifted move to the end of the list afterwards: no
  // later commit skips what lies under a lifted element.
  if (lifted || startedLift) hitsMoved = hitsMoved || n->first != nullptr;
  st->hitOff = hitFrom - parentCur;
  st->hitCount = hitsLength() - hitFrom;
  prevBase = parentPrev;
  curBase = parentCur;

  commitScope = savedScope;
  commitPage = savedPage;
  commitHidden = savedHidden;
}

}  // namespace orvo::ui
