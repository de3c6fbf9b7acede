#pragma once

// The stacking order of the stand-in's windows on the X display, as the
// window server (window_server.h) keeps it.
//
// Thread contract: main thread.

#include <vector>

#include "standin/appkit/x11_display.h"

namespace standin::appkit {

// Restacks the X windows front to back. XRestackWindows leaves the first
// window where it is, so a window that came to the front is raised first, as
// a newly mapped one is; an unchanged front keeps whatever the stand-in's
// own overlays put above it. Does nothing without a display.
void RestackXWindows(const std::vector<XWindow>& frontToBack);
// The window is being destroyed; a later one with its number is new.
void ForgetXStacking(XWindow window);

}  // namespace standin::appkit
