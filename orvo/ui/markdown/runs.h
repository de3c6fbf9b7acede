#pragma once

// What the markdown view knows of a run of its content between frames (a
// run of top-level blocks, of a long list's items, or of a code block's
// chunks), which runs a frame builds, and the one box that stands for the
// runs it leaves out. Main (UI) thread only.

#include <algorithm>
#include <cstdint>

#include "orvo/ui/core/element.h"

namespace orvo::markdown {

// What the view knows of one run between frames: its height, laid out when
// it was last built or else estimated from its text, and the content version
// and width that height belongs to. A run far from the viewport is one empty
// box of that height instead of its blocks (items, lines).
struct chunkExtent {
  uint64_t version = 0;
  float width = 0;
  float height = 0;
  float raw = 0;          // the estimate of its text, before calibration
  bool known = false;     // height and version are filled in
  bool measured = false;  // the height comes from a layout, not an estimate
  // The element of the run while it is built, and the version and width it
  // was built with: its layout becomes the height in the next frame.
  uint64_t id = 0;
  uint64_t builtVersion = 0;
  float builtWidth = 0;
  uint64_t builtFrame = 0;

  // Takes the estimate of the run's text, h, for the given version and width
  // until a layout measures it.
  void estimate(float h, float calibration, uint64_t ofVersion, float atWidth) {
    raw = h;
    height = h * calibration;
    version = ofVersion;
    width = atWidth;
    known = true;
    measured = false;
  }
};

// Whether run ci (at y, height tall) is built this frame: near the window or
// the followed tail, among a selection's pinned runs, the run an anchor
// targets, or the first or last run, which stay built so that a selection of
// everything reaches from one end to the other and pins the rest.
inline bool buildsRun(float y, float height, float viewTop, float viewBottom, float tailTop, int ci,
                      int pinFrom, int pinTo, int target, int last) {
  const bool near = (y + height >= viewTop && y <= viewBottom) || y + height >= tailTop;
  const bool pinned = pinFrom >= 0 && ci >= pinFrom && ci <= pinTo;
  return near || pinned || ci == target || ci == 0 || ci == last;
}

// Runs left out one after another, between built ones: one empty box of
// their summed height stands for them all, as wide as the widest of them
// says it is (the lines of code that scroll sideways keep the scroll's
// width while they are left out).
struct leftOutRuns {
  float height = 0;
  float width = 0;  // 0: the box takes the width its parent gives it
  int first = -1;   // the first of them; -1 while none waits

  void add(int ci, float runHeight, float runWidth = 0) {
    if (first < 0) first = ci;
    height += runHeight;
    width = std::max(width, runWidth);
  }
  // Writes the box of the runs added since the last call, if any. Its key is
  // negative, apart from the runs' own (defined in flow.cpp).
  void close(const ui::Context& ctx);
};

}  // namespace orvo::markdown
