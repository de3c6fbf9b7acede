#pragma once

// The geometry of drawn icons: an icon is one mask in the text system's mask
// atlas per document, pixel size and rotation, tinted by the glyph that
// draws it, so recolouring never draws the document again. Rotation is
// quantised to 1/16 degree so that animations reuse masks.
//
// Thread contract: plain functions of their arguments.

#include <cstdint>

namespace orvo::ui {

// Largest icon side in pixels.
inline constexpr float kMaxIconSide = 4096;

// deg folded into 0 <= r < 360 and rounded to 1/16 degree.
float iconRotation(float deg);

// The mask a w x h pixel icon rotated by r degrees is drawn into: the icon
// itself unrotated; else the rotated box's bounds grown so that each side
// exceeds the icon's by an even number of pixels, at least 2, which keeps
// the icon centred on whole pixels.
struct iconCanvasSize {
  int w = 0;
  int h = 0;
};
iconCanvasSize iconCanvas(int w, int h, float r);

// The atlas key of the icon: document, pixel size and rotation; never the
// colour.
uint64_t iconKey(uint64_t svgId, int w, int h, float r);

}  // namespace orvo::ui
