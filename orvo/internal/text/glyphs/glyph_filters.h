#pragma once

// The two image filters behind outlined and shadowed text. Both turn a glyph
// bitmap as the engine rasterised it into a one-byte coverage mask for the
// mask atlas, grown on every side by what the filter reaches, with left and
// top moved out by that growth; they know nothing of fonts, caches or
// atlases. A source pixel's coverage is its alpha for a colour bitmap, its
// strongest channel for a per-channel one, and its byte otherwise.
//
// Thread contract: pure functions.

#include <vector>

#include "orvo/internal/text/engine_types.h"

namespace orvo::text {

// An anti-aliased band 2r wide centred on the glyph's edge: a stroke of width
// 2r. The result is R + 1 pixels larger on each side, R = ceil(r). A bitmap
// with no pixels, or with fewer bytes than its size promises, gives an empty
// bitmap.
bitmap strokeBitmap(const bitmap& b, float r);

// The glyph's coverage under a Gaussian of standard deviation sigma, grown by
// ceil(3 sigma) + 1 pixels on each side; sigma 0 (or less) gives the coverage
// unchanged with no margin. Bitmaps without pixels give an empty bitmap.
bitmap blurBitmap(const bitmap& b, float sigma);

// How many pixels each filter adds on every side: R + 1 for a stroke of
// radius r (R = ceil(r)), ceil(3 sigma) + 1 for a blur (0 for sigma 0).
int strokeGrowth(float r);
int blurGrowth(float sigma);

namespace detail {

// The coverage of every pixel of b in [0, 1], row by row; empty when b has no
// pixels or fewer bytes than its size promises.
std::vector<float> coverageOf(const bitmap& b);

}  // namespace detail

}  // namespace orvo::text
