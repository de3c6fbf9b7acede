#pragma once

// Native views inside drawn content: embedded web views and system glass
// panes. The platform lays them over (web views) or under (glass) the drawing
// surface; the toolkit decides where each goes. The commit notes every
// element that hosts one (engine::noteWebView, engine::noteNativeGlass); after
// presenting, the engine turns the notes into placements and the host sends
// them to the window only when they changed. Painting punches transparent
// holes where the native view must show (Painter::hole, Painter::Hole).
//
//   n->WebView(view);                       // the element shows the web view
//   // each full frame: commit -> paint -> present -> placeWebViews
//
// Thread contract: UI thread only.

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "orvo/internal/platform/surface.h"
#include "orvo/internal/scene/geometry.h"
#include "orvo/ui/paint/material.h"
#include "orvo/ui/style/color.h"

namespace orvo::ui {

struct Conn;
struct node;

// A web view that drawn content can show: it knows which platform web view
// it is on the surface of a given connection.
class WebView {
 public:
  virtual ~WebView() = default;
  // The platform web view shown on conn's surface, borrowed; null when the
  // web view belongs to another window.
  virtual platform::WebView* SurfaceWebView(const Conn& conn) = 0;
};

// One web view noted by the commit (window points, 32-bit).
struct webPlace {
  std::shared_ptr<WebView> v;
  scene::Rect frame;             // where the page is shown
  scene::Rect clip;              // the part of frame inside the element's clip
  std::array<float, 2> size{};   // the page's own size in page points
  std::array<float, 4> radii{};  // corner radii in page points; 0 under rotation
  int hit = 0;                   // hit regions committed before the web view
  bool inert = false;            // the element is not shown
};

// A web view placed for a frame.
struct placedWebView {
  std::shared_ptr<WebView> v;
  platform::RectF frame;
  platform::RectF clip;
  std::array<double, 2> size{};
  platform::CornerRadii radii{};
  std::vector<platform::RectF> covers;  // parts of clip under drawn content
};

// The native pane a glass material asks for.
struct NativeGlassSpec {
  int Style = 0;  // the platform's glass style, passed through
  Color Tint;     // alpha 0: no tint
};

// A material that can be shown as native glass where the platform has it
// (the host's nativeGlass); elsewhere it paints itself.
class NativeGlassMaterial : public Material {
 public:
  // The pane to use; nullopt when native glass is not wanted.
  virtual std::optional<NativeGlassSpec> NativeGlass() = 0;
};

// r in whole pixels at scale s: edges are rounded, not sizes, so that
// adjacent rectangles stay adjacent.
scene::Rect snapPixels(const scene::Rect& r, float s);

// The corner radii of n's content box in pixels at scale s: rounded the way
// the element's background is, then reduced by padding and border.
std::array<float, 4> holeRadii(const node& n, float s);

struct hit;
// The rectangles of place's clip that drawn content committed above the web
// view covers: all of it for an inert place, else the hit regions from
// place.hit on (window points).
std::vector<platform::RectF> covers(const webPlace& place, const std::vector<hit>& hits);

}  // namespace orvo::ui
