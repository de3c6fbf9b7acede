// Caller-held scroll states and scroll into view. The placement pass adopts
// what the caller wrote (and runs its ScrollTo glide) before it clamps a
// container's offsets; reveals run after the root's layout, walking up from
// each element and scrolling every scrolling ancestor, innermost first, so
// that each outer container reveals the element where the inner ones leave
// it.

#include <algorithm>
#include <array>
#include <cmath>

#include "base/error.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/layout/layout.h"
#include "orvo/ui/layout/placement.h"
#include "orvo/ui/scroll/scrolling.h"
#include "orvo/ui/textbuf/text_input.h"

namespace orvo::ui {
namespace {

bool scrollsX(const node& e) { return (e.flags & kFlagScrollX) != 0; }
bool scrollsY(const node& e) { return (e.flags & kFlagScrollY) != 0; }

double maxX(const node& e) { return scrollsX(e) ? std::max(0.0, e.contentW - e.w) : 0; }
double maxY(const node& e) { return scrollsY(e) ? std::max(0.0, e.contentH - e.h) : 0; }

void checkAnimation(const Animation& a) {
  if (a.Duration < base::Duration::zero() || a.Delay < base::Duration::zero())
    base::Fatal("ui: animation durations must not be negative");
}

// Runs the bound state's ScrollTo glide at the frame time; writes X and Y.
void runScrollTo(engine& rt, node& e, ScrollState& s) {
  state& st = *e.st;
  scrollGlide& g = *s.glide;
  base::TimePoint now = e.c->now;
  // A glide whose container was not placed in the last frame starts again
  // from where the container is.
  if (!g.placed || g.frame + 1 < rt.frame) {
    // A glide that last ran in frame 10 goes on in frame 11 (10 + 1 < 11 is false) but restarts in
    // frame 12. Setting moved makes the fresh channels head for the requested offsets again.
    g.x = restingChannel(st.scrollX, now);
    g.y = restingChannel(st.scrollY, now);
    g.placed = true;
    g.moved = true;
  }
  g.frame = rt.frame;
  if (g.moved) {
    g.moved = false;
    // The maxima the last placement published: during the build the node
    // has no content extent yet.
    double tx = std::clamp(static_cast<double>(g.to[0]), 0.0, static_cast<double>(s.MaxX));
    double ty = std::clamp(static_cast<double>(g.to[1]), 0.0, static_cast<double>(s.MaxY));
    if (scrollJumps(rt)) {
      g.x = restingChannel(tx, now);
      g.y = restingChannel(ty, now);
    } else {
      headFor(g.x, g.a, now, tx);
      headFor(g.y, g.a, now, ty);
    }
  }
  advance(g.x, now);
  advance(g.y, now);
  // Only the caller's X and Y are written; adoptScroll then finds them different from the
  // container's offsets and takes them over like any other write.
  s.X = static_cast<float>(g.x.value);
  s.Y = static_cast<float>(g.y.value);
  if (g.x.moving || g.x.pending || g.y.moving || g.y.pending) {
    rt.animating = true;
    return;
  }
  // Destroys the glide that g refers to, so this must come last; X and Y keep the final offsets
  // and Scrolling() turns false.
  s.glide.reset();
}

// The text-input client's caret, relative to the element, when it has one
// of positive height.
std::optional<scene::Rect> caretOf(const node& e) {
  TextInputClient* client = e.extra().textClient.get();
  if (client == nullptr) return std::nullopt;
  platform::TextSelection sel = client->Selection();
  int caret = sel.Caret();
  TextInputBounds b = client->BoundsForRange({caret, caret});
  if (!(b.Rect.H > 0)) return std::nullopt;
  return scene::Rect{b.Rect.X, b.Rect.Y, std::max(1.0f, b.Rect.W), b.Rect.H};
}

// The bit of an element id in revealAll's filter.
uint64_t revealBit(uint64_t id) { return (id * 0x9E3779B97F4A7C15ull) >> (64 - kRevealBitsLog2); }

bool insideText(const node& n) {
  for (const node* p = n.parent; p != nullptr; p = p->parent) {
    if (p->kind == Kind::kText) return true;
  }
  return false;
}

// Moves container a's offsets at once to (storedX, ny) for revealing e
// through child; a virtualised list pins the child's row instead and
// answers its new position.
std::optional<float> jumpTo(engine& rt, node& a, node& child, const node& e, double storedX,
                            double ny) {
  state& st = *a.st;
  if (storedX == st.scrollX && ny == st.scrollY) return std::nullopt;
  markMove(rt, st);
  st.wheel.reset();
  if (st.snap != nullptr) snapRevealed(*st.snap, e, a);
  // The bound ScrollState gets each new offset too; otherwise the next adoptScroll would read its
  // old X as a caller's write and undo the jump.
  st.scrollX = storedX;
  if (st.track != nullptr) st.track->X = static_cast<float>(storedX);
  if (rt.hooks.relayoutList) {
    if (std::optional<float> pinned = rt.hooks.relayoutList(a, child, ny)) return pinned;
  }
  st.scrollY = ny;
  if (st.track != nullptr) st.track->Y = static_cast<float>(ny);
  return std::nullopt;
}

}  // namespace

void ScrollState::ScrollTo(float x, float y, const ui::Animation& a) {
  if (!std::isfinite(x) || !std::isfinite(y)) base::Fatal("ui: scroll values must be finite");
  checkAnimation(a);
  if (!glide) glide.emplace();
  glide->to[0] = x;
  glide->to[1] = y;
  glide->a = a;
  glide->moved = true;
}

// Keeps the offsets from before the first move of the frame, so it must run before scrollX or
// scrollY is written. Moves from 0 to 40 and on to 100 within one frame leave startY at 0.
void markMove(engine& rt, state& st) {
  if (st.moveFrame == rt.frame) return;
  st.moveFrame = rt.frame;
  st.startX = st.scrollX;
  st.startY = st.scrollY;
}

bool storeScroll(engine& rt, state& st, double x, double y) {
  if (x == st.scrollX && y == st.scrollY) return false;
  markMove(rt, st);
  st.scrollX = x;
  st.scrollY = y;
  if (st.track != nullptr) {
    st.track->X = static_cast<float>(x);
    st.track->Y = static_cast<float>(y);
  }
  return true;
}

void trackScroll(node& n, ScrollState* s) {
  n.setExtra(&nodeExtra::track, s);
  if (s != nullptr) Element::of(&n).Bind(s->Handle);
  if (n.st == nullptr || n.st->rt == nullptr) return;
  // Adopts during the build, ahead of placement. Children already attached may have been built for
  // the old offsets, so a change then marks the pass as having consumed input.
  if (adoptScroll(n) && n.first != nullptr) n.st->rt->consumed = true;
}

void scrollIntoView(node& n, std::initializer_list<ScrollIntoViewOptions> options) {
  if (options.size() > 1) base::Fatal("ui: ScrollIntoView takes at most one ScrollIntoViewOptions");
  ScrollIntoViewOptions o = options.size() == 1 ? *options.begin() : ScrollIntoViewOptions{};
  if (o.Block > ScrollEnd || o.Inline > ScrollEnd)
    base::Fatal(
        "ui: ScrollIntoView alignments are ScrollNearest, ScrollStart, ScrollCenter or ScrollEnd");
  if (o.Animation) checkAnimation(*o.Animation);
  if (n.c == nullptr || n.st == nullptr || n.st->rt == nullptr || n.st->rt->closed) return;
  n.c->reveal.push_back({&n, o});
}

// Takes the bound state's X and Y into the container and answers whether that changed its offsets.
// e.st and its rt must be set. A null track also clears st.track, which ends the binding.
bool adoptScroll(node& e) {
  state& st = *e.st;
  engine& rt = *st.rt;
  ScrollState* s = e.extra().track;
  st.track = s;
  if (s == nullptr) return false;
  if (s->glide) runScrollTo(rt, e, *s);
  // Compared as floats because X and Y are floats: a scrollY of 10.1 held as a double would differ
  // from its own float copy and pass for a caller's write.
  if (s->X == static_cast<float>(st.scrollX) && s->Y == static_cast<float>(st.scrollY))
    return false;
  markMove(rt, st);
  st.wheel.reset();
  if (st.snap != nullptr) snapHalt(*st.snap);
  st.scrollX = s->X;
  st.scrollY = s->Y;
  return true;
}

// a is the alignment, b and c the element's start and size in the content, d and e the start and
// end of the visible span. Centring a row 28 high at 912 in a span from 0 to 240 gives 912 + 14 -
// 120 = 806.
double offset(uint8_t a, double current, double b, float c, float d, float e) {
  switch (a) {
    case ScrollStart:
      return b - d;
    case ScrollCenter:
      return b + c / 2.0 - (static_cast<double>(d) + e) / 2;
    case ScrollEnd:
      return b + c - e;
    default:
      break;
  }
  if (b - current < d) return b - d;
  // An element longer than the view shows its start rather than its end: from offset 0, b 300, c
  // 400 and a span of 0 to 240 give min(460, 300) = 300.
  if (b + c - current > e) return std::min(b + c - e, b - d);
  return current;
}

void revealAll(node& root, std::vector<revealAsk>& queue) {
  engine& rt = *root.c->rt;
  std::vector<std::pair<uint64_t, size_t>>& sorted = rt.revealSorted;
  std::vector<node*>& found = rt.revealFound;
  std::array<uint64_t, kRevealWords>& bits = rt.revealBits;
  // A bit per hashed id lets most elements of the walk skip the search.
  bits.fill(0);
  sorted.clear();
  for (size_t i = 0; i < queue.size(); i++) {
    sorted.emplace_back(queue[i].id, i);
    uint64_t b = revealBit(queue[i].id);
    bits[b / 64] |= uint64_t{1} << (b % 64);
  }
  // Ordered by id and then by queue index, so the search with index 0 below lands on the earliest
  // request for an id.
  std::sort(sorted.begin(), sorted.end());
  found.assign(queue.size(), nullptr);
  size_t left = queue.size();
  // Pre-order, an element before its children, hidden subtrees skipped.
  node* n = &root;
  while (n != nullptr && left > 0) {
    uint64_t b = revealBit(n->id);
    if ((bits[b / 64] >> (b % 64) & 1) != 0) {
      auto at =
          std::lower_bound(sorted.begin(), sorted.end(), std::pair<uint64_t, size_t>{n->id, 0});
      if (at != sorted.end() && at->first == n->id && found[at->second] == nullptr) {
        found[at->second] = n;
        left--;
      }
    }
    // The element has been tested by now, so a hidden one can itself be found; only its children
    // are passed over.
    if (!n->hidden && n->first != nullptr) {
      n = n->first;
      continue;
    }
    while (n != nullptr && n != &root && n->next == nullptr) n = n->parent;
    n = (n == nullptr || n == &root) ? nullptr : n->next;
  }
  for (size_t i = 0; i < queue.size(); i++) {
    if (found[i] != nullptr) revealNode(*found[i], queue[i].o);
  }
  queue.clear();
  found.clear();
}

void revealNode(node& target, const ScrollIntoViewOptions& o) {
  node* e = &target;
  while (e->parent != nullptr && e->parent->kind == Kind::kText) e = e->parent;
  if (e->st == nullptr || e->st->rt == nullptr) return;
  engine& rt = *e->st->rt;
  // x and y are relative to the parent. Each turn of the loop below rewrites them for the next
  // parent up, so at its start they give the target's position within a.
  float x = e->x, y = e->y, w = e->w, h = e->h;
  if (std::optional<scene::Rect> caret = caretOf(*e)) {
    x += caret->X;
    y += caret->Y;
    w = caret->W;
    h = caret->H;
  }
  bool animated = o.Animation.has_value() && !scrollJumps(rt);
  base::TimePoint now = e->c->now;
  node* child = e;
  for (node* a = e->parent; a != nullptr; child = a, a = a->parent) {
    if (child->sticky && !isAbsolute(*child) && !insideText(*child)) {
      scene::Vec2 origin = flowOrigin(*child);
      auto [dx, dy] = stickyShift(*child, laidOutOrigin, origin.X, origin.Y);
      x += dx;
      y += dy;
    }
    // An ancestor that does not scroll, or whose child is absolutely positioned, only adds its own
    // position; its offsets are neither changed nor subtracted.
    if (!scrolls(*a) || isAbsolute(*child) || a->st == nullptr) {
      x += a->x;
      y += a->y;
      continue;
    }
    state& st = *a->st;
    // A caller's write not yet adopted, or the next step of a ScrollTo, is taken in first, so the
    // reveal starts from the current offsets.
    adoptScroll(*a);
    double mx = maxX(*a);
    double my = maxY(*a);
    double yc = y + a->extra().scrollBase;
    bool rtl = isRTL(*a);
    bool mirrored = rtl && scrollsX(*a);
    // Stored offsets of a mirrored container count from the right: with mx 300, stored 0 is
    // physical 300. The alignment is worked out from the left and turned back for storedX.
    double physical = mirrored ? mx - st.scrollX : st.scrollX;
    uint8_t inl = o.Inline;
    if (rtl && inl == ScrollStart) {
      inl = ScrollEnd;
    } else if (rtl && inl == ScrollEnd) {
      inl = ScrollStart;
    }
    double nx = std::clamp(offset(inl, physical, x, w, a->border[3], a->w - a->border[1]), 0.0, mx);
    double ny =
        std::clamp(offset(o.Block, st.scrollY, yc, h, a->border[0], a->h - a->border[2]), 0.0, my);
    double storedX = mirrored ? mx - nx : nx;
    if (animated) {
      // The glide has only begun here, so the outer ancestors are worked out from nx and ny, where
      // it will end, rather than from the current offsets.
      glideScroll(rt, *a, *o.Animation, now, storedX, ny);
      x = static_cast<float>(x - nx + a->x);
      y = static_cast<float>(yc - ny + a->y);
      continue;
    }
    // inside is how far the target lies below the child's top. If it is 12 and the list pins the
    // row at 80, the target is now at 92.
    float inside = y - child->y;
    if (std::optional<float> pinned = jumpTo(rt, *a, *child, *e, storedX, ny)) {
      y = *pinned + inside;
      yc = y + a->extra().scrollBase;
    }
    double shown = mirrored ? mx - st.scrollX : st.scrollX;
    x = static_cast<float>(x - shown + a->x);
    y = static_cast<float>(yc - st.scrollY + a->y);
  }
}

// A request already waiting for the id is kept with its options; a new one uses the defaults,
// nearest on both axes without animation.
void reveal(engine& rt, uint64_t id) {
  auto found = std::find_if(rt.revealIDs.begin(), rt.revealIDs.end(),
                            [&](const revealAsk& a) { return a.id == id; });
  if (found == rt.revealIDs.end()) rt.revealIDs.push_back({id, {}});
  if (!rt.inFrame) rt.requestFrame();
}

void installScrolling(layoutHooks& hooks) {
  hooks.adoptScroll = [](node& e) { adoptScroll(e); };
  hooks.revealAll = revealAll;
  hooks.stickyShift = [](node& e, float x, float y) { return stickyShift(e, placedOrigin, x, y); };
}

// ScrollTo glides are not advanced here; they run in adoptScroll.
void glide(engine& rt, base::TimePoint now) {
  glideWheels(rt, now);
  glideSnaps(rt, now);
}

}  // namespace orvo::ui
