#pragma once

// Surface is the drawing and input surface of a surface window (`Surface()`
// of Window): the UI toolkit presents its frames on it, sets its cursor and
// text-input target, places embedded web views and glass, and publishes the
// accessibility tree. Its events arrive as SurfaceEvent at the window's
// handler.
//
// A surface may offer optional capabilities, each a separate one-operation
// interface below; a caller tests for one with Capability<T>(surface) and a
// surface without it simply lacks that behaviour.
//
// Life: borrowed from its window; valid until the window closes.
// Thread contract: main thread only.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"
#include "orvo/internal/platform/forward.h"
#include "orvo/internal/platform/geometry.h"
#include "orvo/internal/platform/surface_event.h"

namespace orvo::platform {

// Native handles of a surface, for the renderer. On macOS View is the view and
// Layer its layer; the others are zero.
struct SurfaceNative {
  uintptr_t HWND = 0;
  uintptr_t Composed = 0;
  uintptr_t View = 0;
  uintptr_t Layer = 0;
  uintptr_t Widget = 0;
  uintptr_t GLArea = 0;
  uintptr_t Canvas = 0;
};

// The size of a surface in points and its backing scale (device pixels per point).
struct SurfaceSize {
  double Width = 0;
  double Height = 0;
  double Scale = 0;
  friend bool operator==(const SurfaceSize&, const SurfaceSize&) = default;
};

// Corner radii: top-left, top-right, bottom-right, bottom-left.
using CornerRadii = std::array<double, 4>;

// Where an embedded web view is drawn for the current frame.
struct WebViewPlacement {
  // Borrowed for the call.
  platform::WebView* WebView = nullptr;
  RectF Frame;  // where the web view is drawn on the surface
  RectF Clip;   // its visible part
  // The page's own size in points; zero or less: the frame's size.
  double Width = 0;
  double Height = 0;
  CornerRadii Radii{};
  // Surface areas drawn over the web view.
  std::vector<RectF> Covers;

  // The page's size: Width and Height when both are positive, else the frame's.
  std::pair<double, double> Size() const;
  // Surface points per page point on each axis; (1, 1) for a size that is not positive.
  std::pair<double, double> Scale() const;
  // A surface point in page points.
  std::pair<double, double> ToPage(double x, double y) const;
  bool Rounded() const;
  // Whether a surface point hits the web view: inside the clip, under no
  // cover, and inside the rounded corners.
  bool At(double x, double y) const;
};

// Whether (x, y) of a w by h box lies inside its rounded corners; radii in the
// order of CornerRadii.
bool InsideCorners(double w, double h, double x, double y, const CornerRadii& radii);

// One native glass region requested by the toolkit.
struct GlassPlacement {
  uint64_t ID = 0;
  RectF Frame;
  RectF Clip;
  CornerRadii Radii{};
  double CornerRadius = 0;
  int Style = 0;
  std::optional<Color> Tint;
};

class Surface {
 public:
  virtual ~Surface() = default;

  // Size in points and backing scale.
  virtual SurfaceSize Size() = 0;
  // The display's refresh rate in frames per second.
  virtual double RefreshRate() = 0;
  // Asks for one EventFrame at the next display refresh.
  virtual void RequestFrame() = 0;
  // Shows a frame drawn in software: `height` rows of `stride` bytes, each
  // pixel blue, green, red, alpha with premultiplied colour. Nothing happens
  // when pixels holds fewer than stride * height bytes or a dimension is zero.
  virtual void PresentPixels(std::span<const uint8_t> pixels, int stride, int width,
                             int height) = 0;
  // Native handles, for the renderer.
  virtual SurfaceNative Native() = 0;

  virtual void SetCursor(Cursor cursor) = 0;
  // The current text-input target for input methods.
  virtual void SetTextInput(const TextInputState& state) = 0;
  // Replaces the surface's accessibility tree.
  virtual void UpdateAccessibility(const AccessTree& tree) = 0;

  // The data formats the surface accepts in drops.
  virtual void SetDropFormats(const std::vector<std::string>& formats) = 0;
  // Starts dragging data out of the surface.
  virtual void StartDataDrag(const DragRequest& request) = 0;
  // Cancels a drag started by StartDataDrag that has not begun yet.
  virtual void CancelDataDrag() = 0;

  // An embedded web view with its own handler (which must outlive it).
  [[nodiscard]] virtual base::Result<std::shared_ptr<platform::WebView>> NewWebView(
      const WindowOptions& options, WindowHandler& handler) = 0;
  // Positions, clips and rounds every embedded web view for the current
  // frame; web views not listed are hidden.
  virtual void PlaceWebViews(const std::vector<WebViewPlacement>& placements) = 0;
};

// The optional capabilities of a surface.

// A colour behind the drawn content.
class BackgroundSurface {
 public:
  virtual ~BackgroundSurface() = default;
  virtual void SetBackground(Color color) = 0;
};

// A software frame as for PresentPixels, with the rectangles (in pixels) that changed.
class DamageSurface {
 public:
  virtual ~DamageSurface() = default;
  virtual void PresentDamage(std::span<const uint8_t> pixels, int stride, int width, int height,
                             const std::vector<Rect>& changed) = 0;
};

// The first frame of the content has been drawn.
class FirstFrameSurface {
 public:
  virtual ~FirstFrameSurface() = default;
  virtual void FirstFrame() = 0;
};

class FrameRateSurface {
 public:
  virtual ~FrameRateSurface() = default;
  virtual void SetFrameRate(double framesPerSecond) = 0;
};

// Native glass regions.
class GlassSurface {
 public:
  virtual ~GlassSurface() = default;
  virtual bool NativeGlassSupported() = 0;
  virtual void PlaceGlass(const std::vector<GlassPlacement>& placements) = 0;
};

// The toolkit drew nothing for 2 seconds and released its caches; the surface
// may release its own.
class IdleSurface {
 public:
  virtual ~IdleSurface() = default;
  virtual void Idle() = 0;
};

// A marker: the surface delivers frame events at once rather than at display
// refresh, and the toolkit does not pace itself.
class ImmediateFrameSurface {
 public:
  virtual ~ImmediateFrameSurface() = default;
  virtual void FramesAtOnce() = 0;
};

// Whether the window shows a background material behind transparent content.
class MaterialSurface {
 public:
  virtual ~MaterialSurface() = default;
  virtual bool ShowsMaterial() = 0;
};

// Where drawn content places a maximise button.
class MaximizeButtonSurface {
 public:
  virtual ~MaximizeButtonSurface() = default;
  virtual void SetMaximizeButton(RectF button) = 0;
};

// Whether the window is fully hidden.
class OccludableSurface {
 public:
  virtual ~OccludableSurface() = default;
  virtual bool Occluded() = 0;
};

// Draw a frame now, outside the display pacing.
class PacedSurface {
 public:
  virtual ~PacedSurface() = default;
  virtual void FrameNow() = 0;
};

// Block until the next display refresh.
class RefreshSurface {
 public:
  virtual ~RefreshSurface() = default;
  virtual void AwaitRefresh() = 0;
};

// Calls back on the UI thread after a delay, from the native run loop's own
// timed wait: a timer whose expiry only wants the UI thread then wakes no
// other thread to post it there. One call is pending at a time; a new one
// replaces it. Both are UI thread only; the call is dropped with the surface.
class TimerSurface {
 public:
  virtual ~TimerSurface() = default;
  virtual void CallAfter(std::chrono::nanoseconds delay, std::function<void()> fn) = 0;
  virtual void CancelCall() = 0;
};

// Whether the display shows wide-gamut colour.
class WideGamutSurface {
 public:
  virtual ~WideGamutSurface() = default;
  virtual bool WideGamut() = 0;
};

// The capability C of a surface, or null when it lacks it. Borrowed like the surface.
template <class C>
C* Capability(Surface& surface) {
  return dynamic_cast<C*>(&surface);
}

}  // namespace orvo::platform
