/*
 * Replaces a node's colours and shadows with the mix to draw while a registered element fades. The
 * installed paint stage looks up the node's transition and runs both animators on it. Each
 * animator compares the view's values with the last target once per frame; a further call in that
 * frame only applies the stored result. The transition carries the state between frames: the
 * target, the values shown, the values the fade started from and a progress channel running from 0
 * to 1.
 */
#include "orvo/ui/motion/color_transition.h"

#include <algorithm>
#include <mutex>

#include "orvo/ui/core/node.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/motion/transition.h"
#include "orvo/ui/paint/paint.h"
#include "orvo/ui/style/paint_stages.h"

namespace orvo::ui {
namespace {

// A pending channel counts as running, so a fade that has not begun to move is not ended early.
bool progressRuns(const channel& c) { return c.moving || c.pending; }

// The test for frame 0 keeps two zero counters from counting as a match.
bool instantPaint(const engine& rt) { return rt.frame != 0 && rt.instantFrame == rt.frame; }

bool sameShadow(const shadow& a, const shadow& b) {
  return a.x == b.x && a.y == b.y && a.blur == b.blur && a.spread == b.spread &&
         a.color == b.color && a.inset == b.inset;
}

bool sameShadows(const std::vector<shadow>& a, const std::vector<shadow>& b) {
  // Sizes are compared first because this form of std::equal reads as many elements of b as a has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), sameShadow);
}

// Whether a shadow would turn from inner to outer or back at some index.
bool insetChanges(const std::vector<shadow>& a, const std::vector<shadow>& b) {
  // Only indexes present in both lists count; a shadow without a partner takes the kind of the
  // other side in mixShadows.
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; i++)
    if (a[i].inset != b[i].inset) return true;
  return false;
}

// Starts a progress channel from 0 towards 1 on the record's timing.
void startProgress(channel& k, const transition& r, base::TimePoint now) {
  k = restingChannel(0, now);
  headFor(k, r.animation(), now, 1);
}

void paintLooks(Painter& p, node& e) {
  if (p.rt == nullptr) return;
  transition* r = currentTransition(*p.rt, e);
  if (r == nullptr) return;
  animateColors(*p.rt, e, *r);
  animateShadows(*p.rt, e, *r);
}

}  // namespace

void animateColors(engine& rt, node& n, transition& r) {
  if ((r.selection() & 8) == 0) return;
  // Once per frame only: the first call writes the mix into the node, and comparing again would
  // take that mix for a new target.
  if (r.colorFrame != rt.frame) {
    std::array<Color, 2> current{n.bg, n.borderC};
    base::TimePoint now = rt.c.now;
    if (r.colorSet && r.colorFrame + 1 == rt.frame) {
      if (current != r.colorTarget) {
        r.colorMoving = !instantPaint(rt);
        if (r.colorMoving) {
          // Starts from what was on screen, not from the old target, so a change in mid-fade does
          // not jump: red to blue, turned green half-way, goes on from purple. It has to happen
          // before colorShown is overwritten below.
          r.colorFrom = r.colorShown;
          startProgress(r.colorK, r, now);
        }
      }
    } else {
      r.colorMoving = false;
    }
    r.colorSet = true;
    r.colorTarget = current;
    r.colorFrame = rt.frame;
    r.colorShown = current;
    if (r.colorMoving) {
      advance(r.colorK, now);
      if (progressRuns(r.colorK)) {
        // The clamp keeps a progress value beyond the ends from extrapolating the colours.
        float k = std::clamp(static_cast<float>(r.colorK.value), 0.0f, 1.0f);
        bool oklab = r.animation().Oklab;
        r.colorShown = {mixPremultiplied(oklab, k, r.colorFrom[0], current[0]),
                        mixPremultiplied(oklab, k, r.colorFrom[1], current[1])};
        rt.animating = true;
      } else {
        r.colorMoving = false;
      }
    }
  }
  n.bg = r.colorShown[0];
  n.borderC = r.colorShown[1];
}

void animateShadows(engine& rt, node& n, transition& r) {
  if ((r.selection() & 16) == 0) return;
  if (r.shadowFrame != rt.frame) {
    base::TimePoint now = rt.c.now;
    const std::vector<shadow>& shadows = n.shadows();
    if (r.shadowSet && r.shadowFrame + 1 == rt.frame) {
      if (!sameShadows(shadows, r.shadowTarget)) {
        // The kinds are compared with the shown list, as that is where the fade would start.
        r.shadowMoving = !instantPaint(rt) && !insetChanges(r.shadowShown, shadows);
        if (r.shadowMoving) {
          r.shadowFrom.assign(r.shadowShown.begin(), r.shadowShown.end());
          startProgress(r.shadowK, r, now);
        }
      }
    } else {
      r.shadowMoving = false;
    }
    r.shadowSet = true;
    r.shadowFrame = rt.frame;
    r.shadowTarget.assign(shadows.begin(), shadows.end());
    r.shadowShown.assign(shadows.begin(), shadows.end());
    if (r.shadowMoving) {
      advance(r.shadowK, now);
      if (progressRuns(r.shadowK)) {
        float k = std::clamp(static_cast<float>(r.shadowK.value), 0.0f, 1.0f);
        r.shadowShown.clear();
        mixShadows(r.shadowShown, r.shadowFrom, r.shadowTarget, k, r.animation().Oklab);
        rt.animating = true;
      } else {
        r.shadowMoving = false;
      }
    }
  }
  // At rest the node already holds the target list, so nothing is written.
  if (r.shadowMoving) n.moreShadows().assign(r.shadowShown.begin(), r.shadowShown.end());
}

std::vector<shadow>& mixShadows(std::vector<shadow>& dst, const std::vector<shadow>& from,
                                const std::vector<shadow>& to, float t, bool oklab) {
  size_t n = std::max(from.size(), to.size());
  for (size_t i = 0; i < n; i++) {
    shadow a, b;
    if (i < from.size()) a = from[i];
    if (i < to.size()) b = to[i];
    // The missing side copies the kind, so a shadow fades in or out as inner or outer throughout.
    if (i >= from.size()) a.inset = b.inset;
    if (i >= to.size()) b.inset = a.inset;
    // An index without a partner mixes with a default shadow: blur 8 going to nothing is 8 + 0.75
    // * (0 - 8) = 2 at t = 0.75. Blur alone is held at 0 or above; offsets and spread may be
    // negative.
    dst.push_back(shadow{.x = a.x + t * (b.x - a.x),
                         .y = a.y + t * (b.y - a.y),
                         .blur = std::max(0.0f, a.blur + t * (b.blur - a.blur)),
                         .spread = a.spread + t * (b.spread - a.spread),
                         .color = mixPremultiplied(oklab, t, a.color, b.color),
                         .inset = a.inset});
  }
  return dst;
}

void installColorTransitions() {
  static std::once_flag once;
  // Repeated calls set the stage only once.
  std::call_once(once, [] { stages().transitionLooks = paintLooks; });
}

}  // namespace orvo::ui
