#pragma once

// Windows the stand-in draws itself on the X display, above the program's
// own: the menu-bar strip, pop-up menus and notification banners. They are
// override-redirect (no window manager frames or moves them) and show a
// canvas as their background, so the server repaints them without asking.
//
// Thread contract: thread-safe, as X11Display is.

#include <string>

#include "standin/appkit/strip_canvas.h"
#include "standin/appkit/x11_display.h"

namespace standin::appkit {

// A new mapped, raised overlay at rect showing canvas (of rect's size), named
// title; 0 without a display.
XWindow ShowOverlay(XRect rect, const StripCanvas& canvas, const std::string& title);
// Shows canvas in the overlay again, resized and raised to rect.
void RepaintOverlay(XWindow window, XRect rect, const StripCanvas& canvas);
void DestroyOverlay(XWindow window);

// Sends every press and release to window (in its coordinates) until
// ReleasePointer, as a menu holds the pointer while it is open.
void HoldPointer(XWindow window);
void ReleasePointer();

// Where the pointer is, in root coordinates; (0, 0) without a display.
void PointerPosition(int& x, int& y);

}  // namespace standin::appkit
