#pragma once

// The X display that shows the stand-in's windows. It opens when DISPLAY
// names a display that accepts the connection; without one the windows stay
// offscreen. A reader thread turns what the server reports (a window moved
// or resized, mapped or unmapped, fully covered or not, a close request,
// focus in and out) into AppKit-defined events
// on the application's queue, which the window code handles on the main
// thread as AppKit's notifications.
//
// Coordinates here are X's: pixels from the top-left of the root window,
// one pixel per point.
//
// Thread contract: thread-safe (Xlib runs with its threads initialised).

#include <cstdint>
#include <functional>
#include <string>

struct _XDisplay;  // Xlib's Display

namespace standin::appkit {

using XWindow = unsigned long;

// Holds the display for one request and sends it on when done.
class Requesting {
 public:
  // When the requests made leave for the server: at the end of the scope, or
  // with the next flush of the connection (X11Display::Flush, or any other
  // Requesting's end).
  enum class Leave { kAtEnd, kWithNextFlush };

  explicit Requesting(void* display, Leave leave = Leave::kAtEnd);
  ~Requesting();
  Requesting(const Requesting&) = delete;
  Requesting& operator=(const Requesting&) = delete;
  _XDisplay* operator*() const { return d_; }

 private:
  _XDisplay* d_;
  Leave leave_;
};

struct XRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// The display named, or null once it has turned the connection away for a
// few seconds (errno then holds the last reason, where there is one).
_XDisplay* OpenXDisplay(const char* name);

class X11Display {
 public:
  // The display, opened on first use; null when there is none.
  static X11Display* Get();

  int Width() const { return width_; }
  int Height() const { return height_; }

  // A new top-level window, not yet mapped, filled with colour (0xRRGGBB).
  XWindow Create(XRect rect, std::uint32_t colour, const std::string& title);
  void Destroy(XWindow window);
  // Maps the window where it stands in the X stacking order: the window
  // server's restack that follows every ordering puts it in its place.
  void Map(XWindow window);
  void Unmap(XWindow window);
  // Unmapped as minimised: Xvfb has no window manager, so the stand-in marks
  // the window's WM_STATE itself, as one would (Iconic here, Normal when
  // mapped, none when unmapped otherwise).
  void Iconify(XWindow window);
  void MoveResize(XWindow window, XRect rect);
  void SetTitle(XWindow window, const std::string& title);
  void SetBackground(XWindow window, std::uint32_t colour);
  // The sizes a window manager keeps the window between (WM_NORMAL_HINTS);
  // a zero width or height is no limit.
  void SetSizeLimits(XWindow window, XRect min, XRect max);
  void Focus(XWindow window);
  // Draws rows of blue, green, red, x bytes (alpha ignored) at (x, y) of the
  // window, stride bytes apart. The pixels are copied into the connection's
  // buffer and leave with its next flush, so that the images of one frame go
  // out in one write: the main run loop flushes before it waits.
  void PutImage(XWindow window, int x, int y, const std::uint8_t* pixels, int width, int height,
                int stride);
  // Sends whatever requests the connection holds.
  void Flush();
  // Shows a cursor of X's cursor font over the window (shape < 0: none).
  void SetCursorShape(XWindow window, int shape);
  // Waits until the server has handled every request so far.
  void Sync();
  // The Xlib connection (a Display*), for the selection bridge
  // (x11_clipboard.h); held through Requesting.
  void* Connection() const { return display_; }

 private:
  X11Display() = default;
  void readEvents();

  void* display_ = nullptr;  // Display*
  int width_ = 0;
  int height_ = 0;
  unsigned long deleteAtom_ = 0;
  unsigned long protocolsAtom_ = 0;
};

// Hands what the server said to the main thread as an AppKit-defined event.
void postToMain(std::function<void()> action);

// What the reader thread reports; the window code implements these, run on
// the main thread through the application's queue.
void XWindowConfigured(XWindow window, XRect rect);
void XWindowCloseRequested(XWindow window);
void XWindowFocusChanged(XWindow window, bool focused);
void XWindowExposed(XWindow window);
// The window was mapped or unmapped (by the program or anyone else).
void XWindowMapped(XWindow window, bool mapped);
// Whether other windows now cover the window completely.
void XWindowCovered(XWindow window, bool covered);

}  // namespace standin::appkit
