#pragma once

// host is the engine's only road to its window: the engine asks it for the
// surface's size and settings, hands it each finished display list, and asks
// it for frames, timers, the pointer cursor, the clipboard and the window's
// other services. The window host (window_host.h) implements it for a drawn
// surface; tests implement it with a recording double.
//
// The engine calls every operation on the UI thread, except those that
// Services reach from any thread (invalidate, openURL and the clipboard
// operations). The engine does not own its host; the host outlives the
// engine's last frame (it closes the engine when the window is detached).

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/error.h"
#include "orvo/i18n/region.h"
#include "orvo/internal/platform/forward.h"
#include "orvo/internal/platform/service_records.h"
#include "orvo/internal/platform/surface_event.h"
#include "orvo/internal/scene/geometry.h"
#include "orvo/transfer/forward.h"

namespace orvo::scene {
struct Scene;
}

namespace orvo::ui {

class WebView;
struct placedWebView;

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

  // --- The frame loop ---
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
  // for at, never less than 1 ms ahead; the zero time point stops it. The
  // wake-up invalidates the window; the repaint timer posts repaintNow.
  virtual void afterTimer(base::TimePoint at) = 0;
  virtual void repaintTimer(base::TimePoint at) = 0;
  virtual bool isDark() = 0;
  // The window's language tag; empty when unknown.
  virtual std::string locale() = 0;
  virtual platform::Preferences preferences() = 0;
  // Asks for a new frame; any thread.
  virtual void invalidate() = 0;

  // The operations below answer the neutral value (false, zero, empty) and
  // ignore requests unless a host overrides them, so that a host for tests
  // need only give what it checks.

  // --- Pacing ---
  // The display's refresh rate in frames per second; 0 when unknown.
  virtual float refreshRate();
  // Caps the surface's tick rate; 0 = uncapped.
  virtual void setFrameRate(float framesPerSecond);
  // Whether the surface ticks as soon as a frame is asked rather than at the
  // next display refresh.
  virtual bool framesAtOnce();
  // Whether the window is hidden behind others; false before the first frame.
  virtual bool occluded();
  // Whether the window draws on the GPU.
  virtual bool accelerated();
  // Runs fn on the UI thread later; any thread. Without a way to post, fn is
  // dropped and the window invalidated instead.
  virtual void post(std::function<void()> fn);

  // --- Window state and settings ---
  virtual bool active();
  virtual bool rightToLeft();
  virtual i18n::Region region();

  // --- Requests to the window ---
  virtual void escape();
  virtual void startDrag();
  virtual void titleBarDoubleClicked();
  // Opens a URL outside the application; done (may be null) gets the outcome.
  virtual void openURL(const std::string& url, std::function<void(base::Error)> done);
  virtual void popupMenu(std::shared_ptr<const platform::Menu> menu, float x, float y,
                         std::function<void(int)> chosen);
  virtual base::Error startDataDrag(const transfer::Data& data, std::any local,
                                    const transfer::DragOptions& options, float x, float y);
  virtual void setDropFormats(const std::vector<transfer::Format>& formats);
  virtual void setTextInput(const platform::TextInputState& state);
  virtual void updateAccessibility(const platform::AccessTree& tree);

  // --- Embedded web views and native glass (web_view.h) ---
  // Sends the frame's web-view placements to the window when they changed.
  virtual void placeWebViews(const std::vector<placedWebView>& placements);
  // The platform web view v shows on this window, borrowed; null when none.
  virtual platform::WebView* platformWebView(const std::shared_ptr<WebView>& v);
  // Moves keyboard focus into v's page: to its last focusable item when
  // backwards, else its first.
  virtual void tabIntoWebView(const std::shared_ptr<WebView>& v, bool backwards);
  // Whether the surface can show native glass.
  virtual bool nativeGlass();
  // Sends the frame's glass panes to the surface when they changed.
  virtual void placeGlass(const std::vector<platform::GlassPlacement>& placements);

  // --- Clipboard; a window without one reads empty and ignores writes ---
  virtual std::vector<transfer::Format> clipboardFormats();
  virtual std::string readClipboard();
  virtual transfer::Data readClipboardData(const std::vector<transfer::Format>& formats);
  virtual void writeClipboard(const std::string& text);
  virtual void writeClipboardData(const transfer::Data& data);
  // Writes text and calls done with the outcome, later, on the UI thread.
  virtual void writeClipboardThen(const std::string& text, std::function<void(base::Error)> done);
};

// Optional questions a host may answer, found by a type test on the host.

// How the last frame was presented ("drawn on the GPU", "drawn in memory"),
// for slow-frame logs; empty before the first drawn frame.
class framePathSource {
 public:
  virtual ~framePathSource() = default;
  virtual std::string framePath() = 0;
};

// Whether the current frame is drawn by a hardware GPU renderer.
class acceleratedSource {
 public:
  virtual ~acceleratedSource() = default;
  virtual bool accelerated() = 0;
};

}  // namespace orvo::ui
