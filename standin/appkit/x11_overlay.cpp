/*
 * Creates, repaints and destroys windows whose picture is a pixmap set as their background, and
 * grabs or queries the pointer. ShowOverlay returns the window number, which the caller keeps and
 * passes to the other functions until DestroyOverlay. Without a display the functions return
 * early.
 */
#include "standin/appkit/x11_overlay.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>

namespace standin::appkit {
namespace {

void putCanvas(Display* d, XWindow window, const StripCanvas& canvas) {
  int screen = DefaultScreen(d);
  auto width = static_cast<unsigned>(canvas.Width());
  auto height = static_cast<unsigned>(canvas.Height());
  Pixmap pixmap = XCreatePixmap(d, window, width, height, unsigned(DefaultDepth(d, screen)));
  // XCreateImage copies no pixels: the image points into the canvas, with rows of 4 bytes a pixel,
  // so 800 bytes for a width of 200.
  XImage* image =
      XCreateImage(d, DefaultVisual(d, screen), unsigned(DefaultDepth(d, screen)), ZPixmap, 0,
                   const_cast<char*>(reinterpret_cast<const char*>(canvas.Bytes())), width, height,
                   32, canvas.Width() * 4);
  if (image != nullptr) {
    image->byte_order = LSBFirst;
    XPutImage(d, pixmap, DefaultGC(d, screen), image, 0, 0, 0, 0, width, height);
    // XDestroyImage frees whatever data still points to, so it must be cleared first.
    image->data = nullptr;  // the canvas's
    XDestroyImage(image);
  }
  // The window keeps its own reference to the background.
  XSetWindowBackgroundPixmap(d, window, pixmap);
  XFreePixmap(d, pixmap);
  // Setting a background paints nothing by itself; clearing makes the server draw it now.
  XClearWindow(d, window);
}

}  // namespace

XWindow ShowOverlay(XRect rect, const StripCanvas& canvas, const std::string& title) {
  X11Display* x = X11Display::Get();
  if (x == nullptr) return 0;
  Requesting r(x->Connection());
  Display* d = *r;
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  attributes.event_mask = ButtonPressMask | ButtonReleaseMask;
  XWindow w = XCreateWindow(
      d, DefaultRootWindow(d), rect.x, rect.y, static_cast<unsigned>(std::max(rect.width, 1)),
      static_cast<unsigned>(std::max(rect.height, 1)), 0, CopyFromParent, InputOutput,
      CopyFromParent, CWOverrideRedirect | CWEventMask, &attributes);
  XStoreName(d, w, title.c_str());
  // Done before mapping, so that the window already has its picture when it appears.
  putCanvas(d, w, canvas);
  XMapRaised(d, w);
  return w;
}

void RepaintOverlay(XWindow window, XRect rect, const StripCanvas& canvas) {
  X11Display* x = X11Display::Get();
  if (x == nullptr || window == 0) return;
  Requesting r(x->Connection());
  Display* d = *r;
  // Resized first, so that the clear in putCanvas covers the new area. X refuses a width or height
  // of 0, hence the floor of 1.
  XMoveResizeWindow(d, window, rect.x, rect.y, static_cast<unsigned>(std::max(rect.width, 1)),
                    static_cast<unsigned>(std::max(rect.height, 1)));
  putCanvas(d, window, canvas);
  XRaiseWindow(d, window);
}

void DestroyOverlay(XWindow window) {
  X11Display* x = X11Display::Get();
  if (x == nullptr || window == 0) return;
  Requesting r(x->Connection());
  XDestroyWindow(*r, window);
}

void HoldPointer(XWindow window) {
  X11Display* x = X11Display::Get();
  if (x == nullptr) return;
  Requesting r(x->Connection());
  // False for owner_events reports the events against window even when the pointer is over another
  // of the program's windows; the async modes keep pointer and keyboard events flowing during the
  // grab.
  XGrabPointer(*r, window, False, ButtonPressMask | ButtonReleaseMask, GrabModeAsync, GrabModeAsync,
               None, None, CurrentTime);
}

void ReleasePointer() {
  X11Display* x = X11Display::Get();
  if (x == nullptr) return;
  Requesting r(x->Connection());
  XUngrabPointer(*r, CurrentTime);
}

void PointerPosition(int& px, int& py) {
  px = py = 0;
  X11Display* x = X11Display::Get();
  if (x == nullptr) return;
  Requesting r(x->Connection());
  Display* d = *r;
  Window root, child;
  int wx, wy;
  unsigned mask;
  XQueryPointer(d, DefaultRootWindow(d), &root, &child, &px, &py, &wx, &wy, &mask);
}

}  // namespace standin::appkit
