/*
 * Turns wheel, trackpad, key, scroll-bar and zoom input into handler calls or changes of a
 * container's scroll offsets. Except while a thumb is dragged, the element states under the
 * pointer or around the focus are looked up by id and tried innermost first, and the result tells
 * whether one took the input. Wheel notches and keys are offered to snapping before ordinary
 * scrolling. A thumb drag spans three calls that share the engine's drag fields: scrollbarPress
 * records the start, scrollThumbMove turns movement into an offset, and scrollThumbEnd clears the
 * drag and settles.
 */
#include "orvo/ui/scroll/scroll_input.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "orvo/internal/platform/surface_event.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/input/keys.h"
#include "orvo/ui/input/pointer.h"
#include "orvo/ui/scroll/scrollbar.h"
#include "orvo/ui/scroll/scrolling.h"

namespace orvo::ui {
namespace {

// How long a container that scrolled freely waits before it settles on a
// snap position.
constexpr base::Duration kSettleDelay = std::chrono::milliseconds(150);
// An arrow key's step, and how much of the view a Page key keeps in sight.
constexpr double kKeyStep = 40;
// Far enough to reach either end of any content; the step is clamped.
constexpr double kToEnd = 1e9;
// A press on a scroll bar's track pages by this share of the view.
constexpr double kTrackPage = 0.9;

bool enabled(const state& st) { return (st.flags & kFlagDisabled) == 0; }

// The hit chain at the pointer into chain, innermost element first.
void chainAtPointer(engine& rt, std::vector<state*>& chain) {
  std::vector<uint64_t> ids;
  hitChain(rt, rt.pointerX, rt.pointerY, ids);
  chain.clear();
  for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
    auto found = rt.states.find(*it);
    if (found != rt.states.end()) chain.push_back(found->second.get());
  }
}

bool scrollsAtAll(const state& st) { return (st.flags & (kFlagScrollX | kFlagScrollY)) != 0; }

// The step of a keyboard-scrolling chord: (dx, dy), page (+1 forward, -1
// back, 0 none); false for chords that do not scroll.
struct keyStep {
  double dx = 0, dy = 0;
  int page = 0;
};

// out may be written even when the answer is false (Shift with the right arrow still sets dx), so
// it counts only after true.
bool stepOfKey(platform::Modifiers m, platform::Key k, keyStep& out) {
  using namespace platform;
  bool plain = m == ModNone;
  bool command = m == ModSuper;
  switch (k) {
    case KeyArrowDown:
      if (command) out.dy = kToEnd;
      if (plain) out.dy = kKeyStep;
      return plain || command;
    case KeyArrowUp:
      if (command) out.dy = -kToEnd;
      if (plain) out.dy = -kKeyStep;
      return plain || command;
    case KeyArrowRight:
      out.dx = kKeyStep;
      return plain;
    case KeyArrowLeft:
      out.dx = -kKeyStep;
      return plain;
    case KeyPageDown:
      out.page = 1;
      return plain;
    case KeyPageUp:
      out.page = -1;
      return plain;
    case KeySpace:
      out.page = m == ModShift ? -1 : 1;
      return plain || m == ModShift;
    case KeyHome:
      out.dy = -kToEnd;
      return plain || command;
    case KeyEnd:
      out.dy = kToEnd;
      return plain || command;
    default:
      return false;
  }
}

void statesOf(engine& rt, const std::vector<uint64_t>& ids, std::vector<state*>& out) {
  out.clear();
  for (uint64_t id : ids) {
    auto found = rt.states.find(id);
    if (found != rt.states.end()) out.push_back(found->second.get());
  }
}

// A point in the space of st's scroll-bar boxes: window space before the
// element's transforms.
scene::Vec2 barSpace(const state& st, float x, float y) {
  scene::Vec2 at = st.local(x, y);
  return {at.X + st.x, at.Y + st.y};
}

// Content size and offsets are parameters because a thumb drag measures the bars with the sizes
// from its press, not the current ones.
barGeometry barsOf(const state& st, double contentW, double contentH, double offsetX,
                   double offsetY) {
  return scrollBars(st.flags, st.rtl, {st.x, st.y, st.w, st.h}, contentW, contentH, offsetX,
                    offsetY, st.barWidth, st.barInset);
}

bool insideBox(const scene::Rect& r, scene::Vec2 p) {
  return p.X >= r.X && p.X < r.X + r.W && p.Y >= r.Y && p.Y < r.Y + r.H;
}

}  // namespace

bool scrollInput(engine& rt, const platform::SurfaceEvent& ev) {
  auto dx = static_cast<float>(ev.DX);
  auto dy = static_cast<float>(ev.DY);
  // Trackpad deltas are in window points, wheel lines in content lines.
  if (ev.Precise && rt.zoomed()) {
    dx /= rt.zoom();
    dy /= rt.zoom();
  }
  std::vector<state*> chain;
  chainAtPointer(rt, chain);

  // Handlers come before scrolling for the whole chain, so an outer handler takes the input ahead
  // of an inner scrolling container.
  for (state* st : chain) {
    if (!st->input || !enabled(*st)) continue;
    InputEvent in;
    in.Kind = InputScroll;
    in.Mods = ev.Mods;
    in.Precise = ev.Precise;
    in.Momentum = ev.Momentum;
    in.DX = dx;
    in.DY = dy;
    if (deliver(rt, *st, in)) return true;
  }

  bool smooth = !ev.Precise && !rt.preferences().ReduceMotion;
  // A vertical wheel with Shift scrolls sideways, towards the content's end.
  bool sideways = (ev.Mods & platform::ModShift) != 0 && dx == 0;
  for (state* st : chain) {
    scene::Vec2 v = sideways ? st->vector(rt.pointerX, rt.pointerY, dy, 0)
                             : st->vector(rt.pointerX, rt.pointerY, dx, dy);
    // In a right-to-left container the content's end is on the left, so a sideways step of 30
    // becomes -30.
    if (sideways && st->rtl) v.X = -v.X;
    if (!ev.Precise) {
      // Handled and moved ends the search; handled without moving passes the notch to the next
      // container out; not handled falls through to ordinary scrolling.
      auto [moved, handled] = snapNotch(rt, *st, v.X, v.Y);
      if (handled && moved) return true;
      if (handled) continue;
    }
    if (smooth) {
      // Asked before a glide starts, so a container that cannot move that way passes the wheel
      // outwards.
      if (!wheelMoves(*st, v.X, v.Y)) continue;
      wheelScroll(rt, *st, v.X, v.Y);
      return true;
    }
    // A direct scroll ends the wheel glide, which would otherwise go on moving the offsets
    // afterwards.
    st->wheel.reset();
    if (!scrollBy(rt, *st, v.X, v.Y)) continue;
    snapScrolled(rt, *st, kSettleDelay);
    rt.requestFrame();
    return true;
  }
  return false;
}

bool scrollKey(engine& rt, platform::Modifiers mods, platform::Key key) {
  keyStep step;
  if (!stepOfKey(mods, key, step)) return false;
  std::vector<uint64_t> ids;
  focusChain(rt, ids);
  std::vector<state*> chain;
  statesOf(rt, ids, chain);  // innermost first
  // Only the scroll flags count here, so a focused container already at its end still keeps the
  // key from falling back to the elements under the pointer.
  bool any = std::any_of(chain.begin(), chain.end(), [](state* st) { return scrollsAtAll(*st); });
  if (!any) {
    chain.clear();
    if (rt.pointerIn) chainAtPointer(rt, chain);
  }
  for (state* st : chain) {
    if (!scrollsAtAll(*st)) continue;
    double dx = step.dx, dy = step.dy;
    // A view 300 high pages by 260, leaving 40 of the old view in sight.
    if (step.page != 0) dy = step.page * (st->h - kKeyStep);
    auto [moved, handled] = snapNotch(rt, *st, static_cast<float>(dx), static_cast<float>(dy));
    if (handled && moved) return true;
    if (handled) continue;
    st->wheel.reset();
    if (!scrollBy(rt, *st, dx, dy)) continue;
    rt.requestFrame();
    return true;
  }
  return false;
}

bool scrollbarPress(engine& rt, const std::vector<uint64_t>& ids, float x, float y) {
  for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
    auto found = rt.states.find(*it);
    if (found == rt.states.end()) continue;
    state& st = *found->second;
    if (!scrollsAtAll(st) || !st.barsShown || st.hideScrollbars) continue;
    scene::Vec2 p = barSpace(st, x, y);
    barGeometry g = barsOf(st, st.contentW, st.contentH, st.scrollX, st.scrollY);
    // Where the two tracks overlap, the vertical bar takes the press.
    bool vertical = g.vertical.shows && insideBox(g.vertical.track, p);
    bool horizontal = !vertical && g.horizontal.shows && insideBox(g.horizontal.track, p);
    if (!vertical && !horizontal) continue;
    st.wheel.reset();
    if (st.snap != nullptr) snapHalt(*st.snap);

    const barPlace& bar = vertical ? g.vertical : g.horizontal;
    float at = vertical ? p.Y : p.X;
    float thumbStart = vertical ? bar.thumb.Y : bar.thumb.X;
    float thumbEnd = thumbStart + (vertical ? bar.thumb.H : bar.thumb.W);
    double view = vertical ? st.h : st.w;
    double page = kTrackPage * view;
    // Right to left, the content's start is at the bar's right end.
    bool flipped = horizontal && st.rtl;
    // Right to left the sides are swapped: with the thumb from 60 to 100, a press at 120 goes
    // toward the start and one at 40 toward the end.
    bool towardStart = flipped ? at >= thumbEnd : at < thumbStart;
    bool towardEnd = flipped ? at < thumbStart : at >= thumbEnd;
    if (towardStart || towardEnd) {
      double step = towardStart ? -page : page;
      float nx = 0, ny = 0;
      (vertical ? ny : nx) = static_cast<float>(flipped ? -step : step);
      auto [moved, handled] = snapNotch(rt, st, nx, ny);
      if (!handled) {
        double content = vertical ? st.contentH : st.contentW;
        double offset = vertical ? st.scrollY : st.scrollX;
        // With content 500, a view of 200 and so a page of 180, offset 200 goes to min(300, 380) =
        // 300; the outer max holds 0 when the content is shorter than the view.
        offset = towardStart ? std::max(0.0, offset - page)
                             : std::max(0.0, std::min(content - view, offset + page));
        storeScroll(rt, st, vertical ? st.scrollX : offset, vertical ? offset : st.scrollY);
      }
    } else {
      // The press is on the thumb. Position, offset and content size are recorded so that
      // scrollThumbMove can work from the start of the drag rather than add up steps.
      rt.scrollDrag = &st;
      rt.dragStart = at;
      rt.dragFrom = vertical ? st.scrollY : st.scrollX;
      rt.dragContentW = st.contentW;
      rt.dragContentH = st.contentH;
      rt.dragHorizontal = horizontal;
      // A ScrollTo glide left running would write its own X and Y at the next adoptScroll and pull
      // the thumb away from the pointer.
      if (st.track != nullptr) st.track->glide.reset();
    }
    rt.requestFrame();
    return true;
  }
  return false;
}

void scrollThumbMove(engine& rt, float x, float y) {
  rt.pointerX = x;
  rt.pointerY = y;
  rt.requestFrame();
  state* st = rt.scrollDrag;
  if (st == nullptr) return;
  bool horizontal = rt.dragHorizontal;
  scene::Vec2 p = barSpace(*st, x, y);
  // The thumb keeps the length it had at the press (as it is painted).
  barGeometry g = barsOf(*st, rt.dragContentW, rt.dragContentH, 0, 0);
  const barPlace& bar = horizontal ? g.horizontal : g.vertical;
  float track = horizontal ? bar.track.W : bar.track.H;
  float thumb = horizontal ? bar.thumb.W : bar.thumb.H;
  float travel = track - 4 - thumb;
  if (!(travel > 0)) return;
  float movement = (horizontal ? p.X : p.Y) - rt.dragStart;
  if (horizontal && st->rtl) movement = -movement;
  double view = horizontal ? st->w : st->h;
  double a = (horizontal ? rt.dragContentW : rt.dragContentH) - view;
  double b = (horizontal ? st->contentW : st->contentH) - view;
  double offset = 0;
  if (a > 0 && b > 0) {
    // The drag works in shares of the range, so it still fits when the content changes size
    // meanwhile. From offset 100 of 400, moved 30 of a travel of 120, the share is 0.25 + 0.25 =
    // 0.5, and a range that is now 800 gives offset 400.
    double share = rt.dragFrom / a + movement / travel;
    if (std::isnan(share)) share = 0;
    offset = b * std::clamp(share, 0.0, 1.0);
  }
  storeScroll(rt, *st, horizontal ? offset : st->scrollX, horizontal ? st->scrollY : offset);
}

bool scrollThumbEnd(engine& rt) {
  state* st = rt.scrollDrag;
  if (st == nullptr) return false;
  rt.scrollDrag = nullptr;
  // The zero delay lets a release settle on a snap position without the wait used after free
  // scrolling.
  snapScrolled(rt, *st, base::Duration{});
  // The pointer may have left the bar during the drag, so hover is worked out again at its last
  // position.
  hitChain(rt, rt.pointerX, rt.pointerY, rt.chain);
  if (!setHover(rt, rt.chain)) rt.updateCursor();
  rt.requestFrame();
  return true;
}

bool zoomInput(engine& rt, const platform::SurfaceEvent& ev) {
  // The negated test also refuses a NaN scale; a scale of 1 changes nothing.
  if (!(ev.Scale > 0) || ev.Scale == 1) return false;
  std::vector<state*> chain;
  chainAtPointer(rt, chain);
  for (state* st : chain) {
    if (!st->input || !enabled(*st)) continue;
    InputEvent in;
    in.Kind = InputZoom;
    in.Mods = ev.Mods;
    in.Scale = static_cast<float>(ev.Scale);
    // Unlike scrolling, only the innermost enabled handler is asked, and its refusal is final.
    return deliver(rt, *st, in);
  }
  return false;
}

}  // namespace orvo::ui
