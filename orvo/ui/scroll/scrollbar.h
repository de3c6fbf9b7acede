#pragma once

// Overlay scroll bars: a rounded thumb in a track along the right edge (the
// left one in right-to-left layout) and along the bottom edge. One geometry
// (scrollBars) serves painting, the hit test of the pointer and thumb
// dragging. Scrollbar is the public value with which draw callbacks and
// custom widgets draw and drive bars of their own:
//
//   ui::Scrollbar bar{box, /*Horizontal=*/false, viewH, contentH, offset};
//   p.Scrollbar(bar, {});
//   offset = bar.OffsetAt(pointerY);
//
// Thread contract: values are safe anywhere; painting is UI-thread only.

#include <array>
#include <cstdint>
#include <utility>

#include "orvo/internal/scene/geometry.h"
#include "orvo/ui/style/color.h"

namespace orvo::ui {

struct state;

struct Scrollbar {
  scene::Rect Box;          // the area along whose edge the bar runs (points)
  bool Horizontal = false;  // along the bottom edge; else along the right edge
  float View = 0;           // visible length of the content along the axis
  float Content = 0;        // total length of the content
  float Offset = 0;         // current scroll offset

  // Whether the content is longer than the view (by more than half a point).
  bool Scrolls() const { return View + 0.5f < Content; }
  // The thumb's start and length along the axis.
  std::pair<float, float> Thumb() const;
  // The offset that puts the thumb's start at position p along the axis,
  // clamped to 0..Content - View.
  float OffsetAt(float p) const;
  // The thumb of a bar barWidth points thick.
  scene::Rect thumbRect(float barWidth) const;
};

struct ScrollbarState {
  bool Dragging = false;
  ui::Color Color;  // the zero colour means the theme's
};

// The thumb and track of one bar; neither means anything unless it shows.
struct barPlace {
  bool shows = false;
  scene::Rect thumb;
  scene::Rect track;
};
struct barGeometry {
  barPlace vertical;
  barPlace horizontal;
};

// The bars of a box (x, y, w, h) scrolling by the node flags, over content
// of the given size at the given offsets; barWidth is the thumb thickness
// and insets (top, right, bottom, left) keep the bars off the box's edges.
barGeometry scrollBars(uint32_t flags, bool rtl, const scene::Rect& box, double contentW,
                       double contentH, double offsetX, double offsetY, float barWidth,
                       const std::array<float, 4>& insets);

// Whether (x, y), in window space before transforms, lies on a track of a
// scroll bar of st that was shown in the last paint.
bool onScrollbar(const state& st, float x, float y);

}  // namespace orvo::ui
