#pragma once

// The displays and the mouse position, in the framework's screen coordinates
// (integer points from the top left of the primary display, y down).
//
// Thread contract: main thread.

#include <vector>

#include "orvo/internal/platform/services.h"

namespace orvo::darwin::backend {

class screen final : public platform::Screen {
 public:
  platform::Point CursorPoint() override;
  // NSScreen's screens in order, the first being the primary one.
  std::vector<platform::Display> Displays() override;
};

}  // namespace orvo::darwin::backend
