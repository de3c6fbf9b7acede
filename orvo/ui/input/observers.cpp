#include "orvo/ui/input/observers.h"

#include "orvo/ui/core/runtime.h"
#include "orvo/ui/input/keys.h"
#include "orvo/ui/input/pointer.h"

namespace orvo::ui {
namespace {

// Hands ev to the observers of ids, walked from last to first when
// innerFirst (the list starts innermost), else first to last.
void observe(engine& rt, const std::vector<uint64_t>& ids, bool innerFirst, InputEvent ev) {
  ev.Time = rt.now();
  bool ran = false;
  for (size_t i = 0; i < ids.size(); i++) {
    auto found = rt.states.find(ids[innerFirst ? ids.size() - 1 - i : i]);
    if (found == rt.states.end()) continue;
    state& st = *found->second;
    if (!st.observe || (st.flags & kFlagDisabled) != 0) continue;
    scene::Vec2 at = st.local(rt.pointerX, rt.pointerY);
    ev.X = at.X;
    ev.Y = at.Y;
    // A copy: the observer may replace the element's own.
    inputObserver fn = st.observe;
    fn(ev);
    ran = true;
  }
  if (ran) rt.requestFrame();
}

}  // namespace

void observeFocus(engine& rt, const InputEvent& ev) {
  if (rt.observers == 0 || !rt.windowFocused) return;
  rt.focusRead = true;
  std::vector<uint64_t> chain;
  focusChain(rt, chain);
  observe(rt, chain, /*innerFirst=*/true, ev);
}

void observePointer(engine& rt, const InputEvent& ev) {
  if (rt.observers == 0) return;
  std::vector<uint64_t> chain;
  hitChain(rt, rt.pointerX, rt.pointerY, chain);
  observe(rt, chain, /*innerFirst=*/false, ev);
}

}  // namespace orvo::ui
