#pragma once

// The content-fit record of a window that sizes itself to its content: the
// window layer's width bounds and where to tell the fitted size. The window
// host makes it when the connection offers both; the frame loop's fitting
// step uses it. The sizes start at (-1, -1): nothing laid out or told yet.
//
// Thread contract: UI thread, like the engine that holds it.

#include <array>
#include <functional>
#include <utility>

namespace orvo::ui {

struct fitter {
  std::function<std::pair<double, double>()> widths;  // minimum and maximum width
  std::function<void(double, double)> tell;            // the fitted width and height
  std::array<float, 2> told{-1, -1};
  std::array<float, 2> before{-1, -1};
  std::array<float, 2> laid{-1, -1};
};

}  // namespace orvo::ui
