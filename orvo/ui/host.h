#pragma once

// host is the engine's only road to its window: the engine asks it for the
// surface's size and settings, hands it each finished display list, and asks
// it for frames, timers and the pointer cursor. The window host implements it
// for a drawn surface; tests implement it with a recording double.
//
// The engine calls every operation on the UI thread and only from inside its
// own frame loop or from calls the host made into it. The engine does not own
// its host; the host outlives the engine's last frame (it closes the engine
// when the window is detached).

#include <string>

#include "orvo/internal/platform/service_records.h"
#include "orvo/internal/platform/surface_event.h"
#include "orvo/internal/scene/geometry.h"
#include "base/clock.h"

namespace orvo::scene {
struct Scene;
}

namespace orvo::ui {

// Rectangles of the toolkit: x, y, width, height in points.
using Rect = scene::Rect;

// The title-bar geometry in points: its height and the widths reserved at the
// left and right (window buttons).
struct TitleBar {
  float Height = 0;
  float Left = 0;
  float Right = 0;
  bool operator==(const TitleBar&) const = default;
};

// The drawable size of a window: width and height in points and the pixels
// per point (never 0 or less).
struct surfaceSize {
  float w = 0;
  float h = 0;
  float scale = 1;
};

class host {
 public:
  virtual ~host() = default;

  virtual surfaceSize size() = 0;
  virtual TitleBar titleBar() = 0;
  // Whether the window background is translucent.
  virtual bool vibrancy() = 0;
  // Draws the finished display list; the host may keep it until the next one.
  virtual void present(const scene::Scene& displayList) = 0;
  // The window-space rectangle of the element marked as maximize button.
  virtual void setMaximizeButton(Rect r) = 0;
  // Cancels a native drag of transfer data that this window started.
  virtual void cancelDataDrag() = 0;
  virtual void setCursor(platform::Cursor cursor) = 0;
  // Asks the surface for a frame.
  virtual void requestFrame() = 0;
  // Arms the engine's wake-up (afterTimer) or repaint (repaintTimer) timer
  // for at; the zero time point stops it.
  virtual void afterTimer(base::TimePoint at) = 0;
  virtual void repaintTimer(base::TimePoint at) = 0;
  virtual bool isDark() = 0;
  // The window's language tag; empty when unknown.
  virtual std::string locale() = 0;
  virtual platform::Preferences preferences() = 0;
  // Asks for a new frame from any thread.
  virtual void invalidate() = 0;
};

}  // namespace orvo::ui
