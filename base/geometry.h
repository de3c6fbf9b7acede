#pragma once

// The integer point every package shares: screen and window points in the
// platform contract and drags, pixel corners in the display list. What the
// units are is the user's to say (each alias documents it); the record is the
// same. Float geometry is the display list's (orvo/internal/scene/geometry.h).
//
// Thread contract: a plain value.

namespace base {

struct IntPoint {
  int X = 0;
  int Y = 0;
  friend bool operator==(const IntPoint&, const IntPoint&) = default;
};

}  // namespace base
