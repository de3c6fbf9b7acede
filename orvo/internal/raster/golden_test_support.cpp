/*
 * Test helpers that draw a scene into a new image, read single pixels and compare with this
 * package's goldens.
 */
#include "orvo/internal/raster/golden/golden.h"
#include "orvo/internal/raster/renderer.h"
#include "orvo/internal/raster/test_support.h"

namespace orvo::raster::testing {

// No bounds check: the pixel must lie inside. Bytes stay in B, G, R, A order.
Pixel At(const Image& img, int x, int y) {
  const uint8_t* p = img.Pix().data() + static_cast<size_t>(y) * static_cast<size_t>(img.Stride()) +
                     static_cast<size_t>(x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

Image Draw(const scene::Scene& s) {
  Image img = NewImage(static_cast<int>(s.Width), static_cast<int>(s.Height));
  Render(&img, s);
  return img;
}

// The default tolerance demands an exact match.
std::string MatchGolden(const std::string& name, const Image& img) {
  return golden::Match("orvo/internal/raster", name, img);
}

}  // namespace orvo::raster::testing
