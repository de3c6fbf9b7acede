/*
 * Compares w by h grey pixels with a golden image through the raster package's MatchPixels, under
 * this package's directory. The form without a tolerance passes a value-initialised
 * goldenTolerance on, so both take one path.
 */
#include <string>
#include <vector>

#include "orvo/internal/raster/golden/golden.h"
#include "orvo/internal/text/test_support.h"

namespace orvo::text {

std::string matchGreyGolden(const std::string& name, int w, int h,
                            const std::vector<uint8_t>& pix) {
  return matchGreyGoldenWithin(name, w, h, pix, goldenTolerance{});
}

std::string matchGreyGoldenWithin(const std::string& name, int w, int h,
                                  const std::vector<uint8_t>& pix, goldenTolerance tolerance) {
  return raster::golden::MatchPixels("orvo/internal/text", name, w, h, 1, pix,
                                     {tolerance.maxDifference, tolerance.maxShare});
}

}  // namespace orvo::text
