// Element ink: the window area an element and its subtree may paint, worked
// out once per frame by the commit so that the paint pass can skip whole
// subtrees outside the clip with one test.

#include <algorithm>
#include <cmath>

#include "orvo/ui/core/node.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/paint/paint.h"

namespace orvo::ui {

float shadowReach(const node& e) {
  float m = 0;
  for (const ui::shadow& sh : e.shadows()) {
    if (!sh.inset) m = std::max(m, std::abs(sh.x) + std::abs(sh.y) + sh.blur + sh.spread);
  }
  return m;
}

void setInk(const engine& rt, node& e, const Rect& box) {
  float reach = shadowReach(e);
  // Room for a focus ring, which may appear without a new commit.
  const paintTheme& look = rt.paintLook;
  float offset = (e.ringSet & kRingOffsetSet) != 0 ? e.rare().ringOffset : look.FocusRingOffset;
  float ring = std::max(offset + look.focusRingWidth() + 1, 4.f);
  float g = reach + ring;
  e.ink = {box.X - g, box.Y - g, box.X + box.W + g, box.Y + box.H + g};

  // What painting adds outside the laid-out boxes of the subtree, or moves
  // after the commit, is beyond the ink.
  bool inlineChild = e.parent != nullptr && e.parent->kind == Kind::kText;
  bool inlineParent = e.kind == Kind::kText && e.first != nullptr;
  e.noCull = inlineChild || inlineParent || e.extra().blur > 0 ||
             (e.flags & (kFlagInvisible | kFlagDebug)) != 0;
  for (const node* c = e.first; c != nullptr; c = c->next) {
    e.ink[0] = std::min(e.ink[0], c->ink[0]);
    e.ink[1] = std::min(e.ink[1], c->ink[1]);
    e.ink[2] = std::max(e.ink[2], c->ink[2]);
    e.ink[3] = std::max(e.ink[3], c->ink[3]);
    e.noCull = e.noCull || c->noCull;
  }
}

bool inkMeets(const node& e, const Rect& clip) {
  return e.ink[0] < clip.X + clip.W && e.ink[1] < clip.Y + clip.H && clip.X < e.ink[2] &&
         clip.Y < e.ink[3];
}

}  // namespace orvo::ui
