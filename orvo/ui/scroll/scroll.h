#pragma once

// Scrolling that views ask for. A ScrollState is held by the caller and
// bound to one scroll container with TrackScroll in every build; the
// toolkit writes the container's offsets and their maxima into it after
// each placement, and the caller writes X and Y to jump or calls ScrollTo
// to glide. ScrollIntoView asks that an element be shown after this frame's
// layout: every scrolling ancestor is scrolled, innermost first, with one
// ScrollAlign per axis.
//
//   ui::ScrollState list;                              // kept by the program
//   Scroll(ctx).TrackScroll(&list).Children(...);      // in the view
//   list.ScrollTo(0, 0, ui::Animation{});              // back to the top, on a spring
//   row.ScrollIntoView({.Block = ui::ScrollCenter});
//
// For a container that scrolls horizontally and lays out right to left, X
// counts from the right end: 0 shows the content's right edge. A bound
// state is written between frames too (wheel glides): it must outlive every
// frame that builds the container with it, and the next frame after.
//
// Thread contract: main (UI) thread only.

#include <cstdint>
#include <optional>

#include "orvo/ui/core/handle.h"
#include "orvo/ui/motion/motion.h"

namespace orvo::ui {

// How an element is aligned with its scroll container on one axis.
enum ScrollAlign : uint8_t {
  ScrollNearest = 0,  // as little as possible; not at all when fully visible
  ScrollStart = 1,
  ScrollCenter = 2,
  ScrollEnd = 3,
};

struct ScrollIntoViewOptions {
  uint8_t Block = ScrollNearest;   // the vertical axis
  uint8_t Inline = ScrollNearest;  // the horizontal axis
  // Glides with this animation; none jumps.
  std::optional<ui::Animation> Animation;

  bool IsZero() const { return Block == 0 && Inline == 0 && !Animation; }
  bool operator==(const ScrollIntoViewOptions&) const = default;
};

// A ScrollTo in progress: two channels started from the container's
// offsets when it is next placed.
struct scrollGlide {
  channel x, y;
  float to[2] = {0, 0};  // the requested offsets
  ui::Animation a;
  bool moved = false;   // a new request waits to be started
  uint64_t frame = 0;   // last frame in which the glide ran
  bool placed = false;  // the channels have been started from the offsets
};

struct ScrollState {
  ui::Handle Handle;  // pointed at the container by TrackScroll
  float X = 0, Y = 0;
  float MaxX = 0, MaxY = 0;  // written by every placement
  std::optional<scrollGlide> glide;

  // Glides to (x, y) with a, starting when the container is next placed;
  // targets beyond the content are clamped. A zero Animation is the default
  // spring; to jump, write X and Y instead. Stops the program for values
  // that are not finite or a negative duration or delay.
  void ScrollTo(float x, float y, const ui::Animation& a);
  // Whether a ScrollTo glide has not finished yet.
  bool Scrolling() const { return glide.has_value(); }
};

}  // namespace orvo::ui
