#pragma once

// Golden images for the tests of the packages that draw: a frame drawn by
// the software renderer is compared with a committed PNG in the package's
// testdata folder. With KUVO_UPDATE_GOLDENS=1 in the environment the golden
// is written instead. On a mismatch the actual frame and a difference image
// are written into a folder of the build, and the message names them.
//
//   std::string miss = golden::Match("orvo/ui", "scrolling_panel", img);
//   EXPECT_EQ(miss, "");
//
// Test-only: linked by test binaries, never by the product.

#include <cstdint>
#include <string>
#include <vector>

namespace orvo::raster {
class Image;
}

namespace orvo::raster::golden {

// How far a frame may stray from its golden: each byte by at most
// maxDifference, and at most maxShare of the pixels may differ at all. The
// zero value asks for an exact match.
struct Tolerance {
  int maxDifference = 0;
  double maxShare = 0;
};

// Compares the image (as R, G, B, A) with <package>/testdata/<name>.png;
// package is the package's folder from the repository root, found in the
// source folder of base/testing/source_dir.h. "" when they match; failures go to
// <build>/<package's last folder>_golden/, build being KUVO_BUILD_DIR or the
// test binary's folder.
std::string Match(const std::string& package, const std::string& name, const Image& img,
                  Tolerance tolerance = {});

// The same for w x h pixels of 1 (grey) or 4 (RGBA) channels, stored as given.
std::string MatchPixels(const std::string& package, const std::string& name, int w, int h,
                        int channels, const std::vector<uint8_t>& pixels, Tolerance tolerance = {});

}  // namespace orvo::raster::golden
