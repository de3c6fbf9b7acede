#pragma once

// The scrolling records a scroll container's state keeps between frames:
// the glide of wheel notches (or of an animated reveal) and the snapping
// controller. Their behaviour lives in wheel.cpp and snap.cpp.
//
// Thread contract: main (UI) thread only.

#include <cstdint>
#include <vector>

#include "base/clock.h"
#include "orvo/ui/motion/motion.h"

namespace orvo::ui {

// The glide of a container's wheel notches, or of an animated reveal. Its
// channels live in delta space: each starts at 0 and its target collects
// the deltas; done is what has reached the offsets so far.
struct wheelGlide {
  channel x, y;
  double doneX = 0, doneY = 0;
  bool reveal = false;  // started by an animated reveal, not by the wheel
};

// One snap target on one axis: the offsets lo..hi at which it counts as
// snapped (equal for a point).
struct snapArea {
  double lo = 0, hi = 0;
  uint64_t id = 0;
};

// The snapping controller of one container.
struct snapState {
  bool mandatory = false;
  std::vector<snapArea> x, y;  // rebuilt at every placement, in tree order
  double view[2] = {0, 0};     // content-box width and height
  channel gx, gy;              // the snap glide
  double doneX = 0, doneY = 0;
  bool gliding = false, settling = false;
  base::TimePoint settleAt;
  uint64_t to[2] = {0, 0};    // targets the glide heads for
  uint64_t rest[2] = {0, 0};  // targets the container rests on
  uint64_t reveal = 0;        // target holding an element just revealed
};

}  // namespace orvo::ui
