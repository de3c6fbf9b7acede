#pragma once

// fitter is made by the window layer for a window that sizes itself to its
// content. After every layout, measureFit (layout.h) measures the root's
// content and asks the window for that size through `tell`, remembering the
// last answers so that a resize caused by one answer does not bounce back
// to the answer before it.
//
// Thread contract: main (UI) thread only.

#include <functional>
#include <utility>

namespace orvo::ui {

struct fitter {
  using size2 = std::pair<double, double>;

  std::function<size2()> widths;                 // (minimum, maximum); maximum 0: none
  std::function<void(double w, double h)> tell;  // asks the window for a content size
  std::function<size2()> size;                   // the window's current size
  size2 told{-1, -1};                            // the last size asked for
  size2 before{-1, -1};                          // the size asked for before that
  size2 laid{-1, -1};                            // the window size at the last measurement
};

}  // namespace orvo::ui
