#pragma once

// ClipMask rasterises a stack of clip shapes into an image of coverage
// values, for the GPU instance builder, whose shader program cannot compute
// transformed, painted or masked clips itself:
//
//   img = raster::ClipMask(img, clips, area.Min, area.Max);  // reuses img
//
// Pixel (i, j) of the image stands for frame pixel (min.X + i, min.Y + j) and
// holds (0, 0, 0, coverage) with the product of every clip's coverage there.
// Rows are spread over the process-wide worker pool; the call returns when
// all are done. Clip paints and mask images are only read.

#include <memory>
#include <span>

#include "orvo/internal/scene/clip_shape.h"
#include "orvo/internal/scene/image.h"

namespace orvo::raster {

// Fills img (or, when it is null, a new image with the next image id) with
// the clips' coverage over [min, max) and returns it. A given image takes the
// area's size and always gets pixels; its version grows by one for a size
// change and by one for the new content. An empty area gives a 0 x 0 image.
std::shared_ptr<scene::Image> ClipMask(std::shared_ptr<scene::Image> img,
                                       std::span<const scene::ClipShape> clips, scene::IPoint min,
                                       scene::IPoint max);

}  // namespace orvo::raster
