#pragma once

// The stand-in's AppKit, with the few Foundation classes an application needs
// around it (dates, notifications, the main bundle, Apple events): the shared
// application with its event queue, run loop and modal sessions, screens,
// windows and panels, the Dock tile and About panel as recorded state. Install
// defines the classes in the stand-in's runtime; the backend's stand-in seam
// calls it before the bridge loads.
//
// Windows are shown as X11 windows when DISPLAY names a display that opens,
// offscreen otherwise; moves, resizes, close requests and focus changes from
// the X server reach the program as the notifications AppKit sends. Tests run
// offscreen and drive windows by sending the stand-in's messages.
//
//   standin::appkit::Install();
//   standin::appkit::SetClock(fakeClock);   // the run loop and NSDate
//
// Thread contract: Install and SetClock on the main thread before the classes
// are used; the query helpers on any thread.

#include <cstdint>
#include <string>
#include <vector>

#include "standin/darwin/types.h"

namespace base {
class Clock;
}

namespace standin::appkit {

using darwin::CGRect;
using darwin::Id;

// Defines the classes once; later calls return at once.
void Install();

// The clock of the main run loop's waits and of NSDate.
void SetClock(base::Clock& clock);

// One screen as NSScreen reports it: frames in AppKit's coordinates (origin at
// the bottom-left of the primary screen).
struct ScreenInfo {
  CGRect frame;
  CGRect visibleFrame;
  double scale = 1;
  std::uint32_t id = 1;
  std::string name;
  std::int64_t refreshRate = 60;  // maximumFramesPerSecond
  bool wideGamut = false;         // shows the P3 gamut
};

// The screens NSScreen answers, the primary first: the X display's when a
// display is open, else one 1440 x 900 screen below a 25-point menu bar.
std::vector<ScreenInfo> Screens();
// Replaces the screens (tests).
void SetScreens(std::vector<ScreenInfo> screens);
// The primary screen's height; 0 without screens.
double PrimaryScreenHeight();

// The shared application (made on first use).
Id SharedApplication();

// Whether windows are shown on an X display.
bool HasDisplay();
// Waits until the X server has handled every request made so far (for tools
// that take screenshots); does nothing offscreen.
void SyncDisplay();

}  // namespace standin::appkit
