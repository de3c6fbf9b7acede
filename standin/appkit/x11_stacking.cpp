/*
 * Passes a front-to-back window list to X and remembers the front one, so that only a change of
 * front raises a window.
 */
#include "standin/appkit/x11_stacking.h"

#include <X11/Xlib.h>

namespace standin::appkit {
namespace {

XWindow gRaisedFront = 0;  // main thread only

}  // namespace

void RestackXWindows(const std::vector<XWindow>& frontToBack) {
  X11Display* display = X11Display::Get();
  if (display == nullptr) return;
  if (frontToBack.empty()) {
    gRaisedFront = 0;
    return;
  }
  std::vector<::Window> order(frontToBack.begin(), frontToBack.end());
  Requesting r(display->Connection());
  if (order.front() != gRaisedFront) XRaiseWindow(*r, order.front());
  gRaisedFront = order.front();
  XRestackWindows(*r, order.data(), int(order.size()));
}

void ForgetXStacking(XWindow window) {
  // Otherwise a new window with a reused number would pass for the unchanged front and not be
  // raised.
  if (window != 0 && window == gRaisedFront) gRaisedFront = 0;
}

}  // namespace standin::appkit
