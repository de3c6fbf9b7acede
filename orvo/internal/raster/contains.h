#pragma once

// The point-in-shape test of the renderer's rounded rectangles, so that hit
// testing agrees with what is drawn: the toolkit asks it whether a point lies
// inside a rounded clip. Pure function; safe on any thread.

#include "orvo/internal/scene/geometry.h"

namespace orvo::raster {

// How the corners of a rounded rectangle bend.
enum class Corners : bool {
  kCircular,    // quarter circles
  kContinuous,  // continuous corners of the given radii
};

// Whether (x, y) lies inside the rectangle with those radii (fitted to it
// first). The right and bottom edges are outside.
bool Contains(Corners corners, const scene::Rect& rect, const scene::Radii& radii, float x,
              float y);

}  // namespace orvo::raster
