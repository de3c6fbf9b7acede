#pragma once

// The screen module lists the displays and tells listeners when they change.
//
//   orvo::Display main = app.Screen().PrimaryDisplay();
//
// Thread contract: any thread; reading the displays runs on the main thread
// and its caller waits (called there before App.Run, it stops the program;
// once the loop has stopped it answers nothing). Listeners run on the main
// thread.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "orvo/events.h"
#include "orvo/forward.h"
#include "orvo/internal/platform/geometry.h"

namespace orvo {

struct Display {
  // The platform's screen number.
  int64_t ID = 0;
  // The screen's localized name; empty when the platform has none.
  std::string Label;
  Rectangle Bounds;
  // The part not covered by the menu bar and the Dock.
  Rectangle WorkArea;
  // Device pixels per point.
  double ScaleFactor = 0;
  // Degrees.
  int Rotation = 0;
  bool Internal = false;
  bool Primary = false;
  friend bool operator==(const Display&, const Display&) = default;
};

class ScreenModule {
 public:
  explicit ScreenModule(Application& app) : app_(app) {}

  std::vector<Display> Displays();
  // The first display marked primary, else the first one, else a zero Display.
  Display PrimaryDisplay();
  Unsubscribe OnDisplaysChanged(std::function<void()> fn) { return onChanged_.add(std::move(fn)); }

  // Main thread: the backend reported a change of the displays.
  void displaysChanged() { onChanged_.fire(); }

 private:
  Application& app_;
  Listeners<> onChanged_;
};

}  // namespace orvo
