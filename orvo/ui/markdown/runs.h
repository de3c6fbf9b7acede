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
  // Measured from a layout that the text laid out has changed since (the
  // footnotes' numbers that references read as): the height places the run,
  // and its next layout measures it again.
  bool stale = false;
  // The element of the run while it is built, and the version and width it
  // was built with: its layout becomes the height in the next frame.
  uint64_t id = 0;
  uint64_t builtVersion = 0;
  float builtWidth = 0;
  uint64_t builtFrame = 0;

  // Built in the last flow (viewState::frames) and measured since: its
  // laid-out height stands while its content grows, until it is laid out
  // again.
  bool kept(uint64_t flow) const { return measured && builtFrame + 1 == flow; }
  // Before it is built in this flow: built for the first time at its
  // estimate, or at a stale height, which no layout has measured yet.
  bool firstAtEstimate(uint64_t flow) const {
    return (!measured || stale) && builtFrame + 1 != flow;
  }

  // Takes the estimate of the run's text, h, for the given version and width
  // until a layout measures it.
  void estimate(float h, float calibration, uint64_t ofVersion, float atWidth) {
    raw = h;
    height = h * calibration;
    version = ofVersion;
    width = atWidth;
    known = true;
    measured = stale = false;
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

// The first of a list's runs (a code block's chunks) whose laid-out height
// changed when a flow began: the runs left out after it lie elsewhere than
// that flow's estimates put them, and a frame is asked for to build those
// the new places show.
struct remeasuredRuns {
  size_t from = 0;
  uint64_t flow = 0;  // the flow (viewState::frames) that measured it; 0: none

  void note(size_t c, uint64_t frames) {
    from = flow == frames ? std::min(from, c) : c;
    flow = frames;
  }
  // Whether run c, left out in flow `frames`, lies after one that changed.
  bool before(size_t c, uint64_t frames) const { return flow == frames && from < c; }
};

// Adds run r to the runs a selection holds, from..to (-1 for none).
inline void widenPins(int& from, int& to, int r) {
  from = from < 0 ? r : std::min(from, r);
  to = std::max(to, r);
}

// The runs 0 to last of a list whose blocks take the keys [first, end) in the
// order the view shows blocks, pinned by a selection between the keys selFrom
// and selTo (-1 for none): one that enters, leaves or crosses the list keeps
// built every run from where it starts in the list to where it ends.
inline void pinAcross(int64_t selFrom, int64_t selTo, int64_t first, int64_t end, int last,
                      int& from, int& to) {
  if (selFrom < 0 || selFrom >= end || selTo < first) return;
  if (selFrom < first || from < 0) from = 0;
  if (selTo >= end || to < 0) to = last;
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
