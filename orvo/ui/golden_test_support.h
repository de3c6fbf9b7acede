#pragma once

// Golden images of the toolkit's end-to-end tests: a frame drawn by the
// software renderer is compared with testdata/<name>.png. With
// KUVO_UPDATE_GOLDENS=1 in the environment the golden is written instead.
// On a mismatch the actual frame is written beside the test binary
// (ui_golden/<name>.actual.png) and the message names it.

#include <string>

namespace orvo::raster {
class Image;
}

namespace orvo::ui {

// How far a frame may stray from its golden: each byte by at most
// maxDifference, and at most maxShare of the pixels may differ at all.
// The zero value asks for an exact match.
struct goldenTolerance {
  int maxDifference = 0;
  double maxShare = 0;
};

// "" when the image (compared as straight R, G, B, A) matches the golden.
std::string matchGolden(const std::string& name, const raster::Image& img,
                        goldenTolerance tolerance = {});

}  // namespace orvo::ui
