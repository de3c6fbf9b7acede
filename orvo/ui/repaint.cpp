#include <algorithm>

#include "orvo/ui/paint.h"
#include "orvo/ui/runtime.h"

namespace orvo::ui {
namespace {

// Draw callbacks are not recorded as replayable paint parts, so a frame
// asked for by one repaints the whole tree.
void askedOutsideParts(engine& rt) { rt.untracked = true; }

}  // namespace

void Painter::AnimationFrame() {
  if (rt == nullptr) return;
  rt->repainting = true;
  rt->repaintFull = true;
  askedOutsideParts(*rt);
}

void Painter::AnimationFrameRate(float fps) {
  if (rt == nullptr) return;
  rt->repainting = true;
  if (fps > rt->repaintRate) rt->repaintRate = fps;
  askedOutsideParts(*rt);
}

void Painter::After(base::Duration d) {
  if (rt == nullptr) return;
  base::TimePoint at = Now() + d;
  if (rt->repaintAt == base::TimePoint{} || at < rt->repaintAt) rt->repaintAt = at;
  askedOutsideParts(*rt);
}

}  // namespace orvo::ui
