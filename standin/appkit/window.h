#pragma once

// NSWindow and NSPanel as the stand-in keeps them. The frame is in AppKit's
// coordinates (points, origin at the bottom-left of the primary screen); a
// titled window without full-size content has a 28-point title bar above its
// content. Ordering in and out, key and main status, miniaturising, zooming
// and full screen are states; every change tells the delegate what AppKit
// tells it, in AppKit's order. With an X display, each window is an X window
// at the same place (y flipped against the primary screen), and what the X
// server reports about it comes back as the same notifications. The
// occlusion state has its visible bit while the window is ordered in, not
// miniaturised and, with an X display, mapped and not fully covered as the
// X server last reported; each change of it is told to the delegate.
//
// Thread contract: main thread.

#include <cstdint>
#include <vector>

#include "standin/appkit/x11_display.h"
#include "standin/darwin/object.h"

namespace standin::appkit {

using darwin::CGRect;
using darwin::Id;
using darwin::Word;

inline constexpr double kTitleBarHeight = 28;
inline constexpr Word kStyleTitled = 1;
inline constexpr Word kStyleResizable = 8;
inline constexpr Word kStyleFullScreen = 1 << 14;
inline constexpr Word kStyleFullSizeContent = 1 << 15;
// The visible bit of the occlusion state.
inline constexpr Word kOcclusionVisible = 2;

class WindowObject : public darwin::Object {
 public:
  ~WindowObject();

  CGRect frame;
  Word styleMask = 0;
  bool visible = false;
  bool miniaturized = false;
  bool zoomed = false;
  CGRect unzoomedFrame;
  CGRect windowedFrame;  // before full screen
  std::int64_t number = 0;
  Id buttons[3] = {0, 0, 0};  // close, miniaturize, zoom (owned)
  Id titlebar = 0;            // the buttons' container's container (owned)
  XWindow x = 0;              // 0 when offscreen
  bool xMapped = false;       // the X server last reported the window mapped
  bool xCovered = false;      // the X server last reported it fully covered
  Word occlusion = 0;         // the occlusion state last told to the delegate
  bool closed = false;
  // AppKit picks a first responder on the first showing only.
  bool shownOnce = false;
  Id mouseView = 0;  // the view that took the last mouse-down (retained)
  Id hoverView = 0;  // the view the pointer is over (retained)
  // The last event handed to performWindowDragWithEvent: (retained).
  Id dragEvent = 0;
  // The window server's (window_server.h): the level, and AppKit's
  // child-window links with each child's place (1 above, -1 below); the
  // links hold no references, and both ends clear them when one goes.
  std::int64_t level = 0;
  Id parentWindow = 0;
  struct ChildWindow {
    Id window = 0;
    std::int64_t place = 1;
  };
  std::vector<ChildWindow> childWindows;
};

// The windows made so far and not yet deallocated, in creation order.
std::vector<Id> AllWindows();
// The key window, or nil.
Id KeyWindow();

}  // namespace standin::appkit
