#pragma once

// Image ops with a blur are drawn from a blurred, downsampled copy of the
// part of their picture they show, made for each draw that needs it, with the
// same downsampling and Gaussian as effect backdrops. Pixels beyond the
// shown area count as transparent, so a blurred image fades at its edges.
//
// Thread contract: made on the calling thread before the bands start (the
// blur passes use the worker pool); the copies are read only afterwards.

#include <memory>
#include <vector>

#include "orvo/internal/raster/band.h"
#include "orvo/internal/scene/image.h"

namespace orvo::raster::detail {

// The blurred copy of the src part of img with blur value `blur`; a 0 x 0
// copy when the picture has no pixels (after Restore) or the area is empty.
// workers > 0 fixes the number of workers of each pass.
std::unique_ptr<blurredImage> blurImage(scene::Image& img, const scene::Rect& src, float blur,
                                        int workers);

// Fills *weights with the Gaussian weights w0..wRadius of sigma and returns
// w0 + 2 x (w1 + ... + wRadius).
float blurWeights(float sigma, int radius, std::vector<float>* weights);

}  // namespace orvo::raster::detail
