#pragma once

// A fixture of the layout tests: an engine whose text system runs the
// deterministic test engine (glyphs half an em wide, spaces a quarter, lines
// 1.0 em high at the default 14 points), and short ways to build a frame and
// lay it out.

#include <functional>
#include <memory>
#include <string_view>

#include "orvo/internal/raster/image.h"
#include "orvo/internal/text/system.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/layout/layout.h"

namespace orvo::ui {

class layoutHarness {
 public:
  layoutHarness();
  // The same over a text system of the caller's (a real font engine).
  explicit layoutHarness(std::unique_ptr<text::System> system);
  ~layoutHarness();

  // Starts the next frame's build pass with a window of w x h points.
  void begin(float w = 800, float h = 600);
  // Lays the frame out at the window size.
  void layout();
  // A new element of the current parent.
  node* box();
  node* text(std::string_view s);
  // Builds fn's elements as n's children; returns n.
  node* children(node* n, const std::function<void()>& fn);
  // One whole frame of a w x h point window at scale pixels a point: build
  // runs as the view, then layout (with absolute and anchored placement),
  // the commit and the paint pass; the display list is drawn by the
  // software renderer into the returned image.
  raster::Image drawFrame(float w, float h, float scale, const std::function<void()>& build);
  // What drawFrame sets up before it lays out: absolute and anchored
  // placement, and the transforms applied, as in the frame loop.
  void likeTheFrameLoop();
  // The paint pass of the frame laid out and committed, as drawFrame runs
  // it, drawn by the software renderer.
  raster::Image paintFrame(float w, float h, float scale);

  // Declared first so that it outlives the layouts the states keep.
  std::unique_ptr<text::System> sys;
  engine rt;
  context& c = rt.c;
};

}  // namespace orvo::ui
