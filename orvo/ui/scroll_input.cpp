#include "orvo/ui/scroll_input.h"

#include <chrono>
#include <vector>

#include "orvo/internal/platform/surface_event.h"
#include "orvo/ui/node.h"
#include "orvo/ui/pointer.h"
#include "orvo/ui/runtime.h"
#include "orvo/ui/scrolling.h"

namespace orvo::ui {
namespace {

// How long a container that scrolled freely waits before it settles on a
// snap position.
constexpr base::Duration kSettleDelay = std::chrono::milliseconds(150);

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
    if (sideways && st->rtl) v.X = -v.X;
    if (!ev.Precise) {
      auto [moved, handled] = snapNotch(rt, *st, v.X, v.Y);
      if (handled && moved) return true;
      if (handled) continue;
    }
    if (smooth) {
      if (!wheelMoves(*st, v.X, v.Y)) continue;
      wheelScroll(rt, *st, v.X, v.Y);
      return true;
    }
    st->wheel.reset();
    if (!scrollBy(rt, *st, v.X, v.Y)) continue;
    snapScrolled(rt, *st, kSettleDelay);
    rt.requestFrame();
    return true;
  }
  return false;
}

bool zoomInput(engine& rt, const platform::SurfaceEvent& ev) {
  if (!(ev.Scale > 0) || ev.Scale == 1) return false;
  std::vector<state*> chain;
  chainAtPointer(rt, chain);
  for (state* st : chain) {
    if (!st->input || !enabled(*st)) continue;
    InputEvent in;
    in.Kind = InputZoom;
    in.Mods = ev.Mods;
    in.Scale = static_cast<float>(ev.Scale);
    return deliver(rt, *st, in);
  }
  return false;
}

}  // namespace orvo::ui
