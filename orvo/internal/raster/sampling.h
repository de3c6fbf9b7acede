#pragma once

// Filtered reads of pictures: bilinear samples of scene images (kept inside a
// source rectangle, so a part of a sheet never shows its neighbours), the
// image-op sampler with its pixel-art filter, grey and tint, and bilinear
// samples of an atlas inside one glyph's texels. All read only; safe from
// several workers at once.

#include "orvo/internal/raster/channel.h"
#include "orvo/internal/scene/atlas.h"
#include "orvo/internal/scene/image.h"
#include "orvo/internal/scene/scene.h"

namespace orvo::raster::detail {

// The image's R, G, B, A at source point (u, v), bilinearly, with columns and
// rows kept inside the source rectangle (sx, sy, sw, sh), which must have a
// non-negative size. Transparent when the image's pixels are short.
color4 sample(const scene::Image& img, float u, float v, const scene::Rect& src);

// The rectangle with a negative width or height turned around.
scene::Rect normalised(const scene::Rect& r);

// The op's image at source point (u, v), where one frame pixel spans (du,
// dv) source texels, with the op's pixel-art filter, grey and tint.
color4 sampleOp(const scene::Op& op, const scene::Image& img, float u, float v, float du, float dv);

// A bilinear sample of the atlas inside the texel rectangle (x0, y0, w, h),
// with BPP channels (the rest 0) as byte / 255.
color4 atlasSample(const scene::Atlas& atlas, int x0, int y0, int w, int h, float u, float v);

// Whether the glyph's texel rectangle lies inside the atlas and the atlas
// holds the channels the glyph reads (4 for colour glyphs, 3 for subpixel
// ones, 1 for masks).
bool glyphFits(const scene::Atlas& atlas, const scene::Glyph& g);

}  // namespace orvo::raster::detail
