#pragma once

// Pictures in boxes: where a picture of a given size lands in a box under a
// fit mode and an object position, and which part of it shows. The painter's
// image calls (paint.h: image, drawBitmap, Image, ImageRegion) draw through
// this; a bitmap drawn much smaller than its size is sampled from a halved
// level (Bitmap::smaller).
//
// Thread contract: pure functions.

#include <cstdint>

#include "orvo/internal/scene/geometry.h"
#include "orvo/ui/style/color.h"

namespace orvo::ui {

struct node;
using Rect = scene::Rect;

// How ImageRegion draws: mirrored on either axis, and tinted (the zero
// colour means no tint).
struct ImageOptions {
  bool FlipX = false;
  bool FlipY = false;
  Color Tint;
};

// The destination (the fitted picture cut to the box) and the source that
// shows there, as fractions of the picture (x, y, w, h in 0..1).
struct fitted {
  Rect dest;
  Rect src;
};

// A picture of iw x ih placed in the box by fit (kFitContain, kFitCover,
// kFitFill, kFitScaleDown; any other value is natural size) at the object
// position (posX, posY: offsets added to 0.5 of the free space; (0, 0)
// centres). The destination has no area when the picture misses the box.
fitted fitIn(uint8_t fit, const Rect& box, float iw, float ih, float posX, float posY);

// The box inside e's border and padding (never negative).
Rect contentBox(const node& e);

}  // namespace orvo::ui
