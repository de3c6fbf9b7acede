#pragma once

// Helpers of the software renderer's tests: scene building, pixel reads,
// PNG goldens, and a synthetic glyph atlas.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "orvo/internal/raster/image.h"
#include "orvo/internal/scene/atlas.h"
#include "orvo/internal/scene/scene.h"

namespace orvo::raster::testing {

// A scene of that size cleared to `clear`.
scene::Scene NewScene(int w, int h, scene::Color clear = {});
// Appends a plain fill and returns it.
scene::Op& AddFill(scene::Scene& s, scene::Rect r, scene::Color c, scene::Radii radii = {});

// The B, G, R, A bytes of pixel (x, y).
struct Pixel {
  uint8_t B = 0;
  uint8_t G = 0;
  uint8_t R = 0;
  uint8_t A = 0;
  bool operator==(const Pixel&) const = default;
};
Pixel At(const Image& img, int x, int y);
// Whether two images have the same size and the same bytes.
inline bool SameBytes(const Image& a, const Image& b) {
  return a.W() == b.W() && a.H() == b.H() &&
         std::equal(a.Pix().begin(), a.Pix().end(), b.Pix().begin());
}
// Draws the scene with the one-shot Render into a new image of its size.
Image Draw(const scene::Scene& s);

// Compares the image (as R, G, B, A) with the golden PNG of that name in the
// package's testdata folder, exactly. On a mismatch writes NAME.actual.png
// and NAME.diff.png into the build folder and returns a message naming them;
// with KUVO_UPDATE_GOLDENS=1 in the environment it rewrites the golden.
// Returns the empty string when they match.
std::string MatchGolden(const std::string& name, const Image& img);

// Mask and colour atlases holding a few synthetic glyphs.
struct GlyphAtlases {
  std::shared_ptr<scene::Atlas> mask;   // 1 byte a texel
  std::shared_ptr<scene::Atlas> color;  // 4 bytes a texel
  // Mask glyph n (0..25) is an 8 x 12 letter-like shape at maskAt[n].
  static constexpr int kGlyphW = 8;
  static constexpr int kGlyphH = 12;
  std::vector<scene::IPoint> maskAt;
  scene::IPoint emojiAt;     // a 12 x 12 colour glyph (premultiplied)
  scene::IPoint subpixelAt;  // an 8 x 12 subpixel glyph
};
GlyphAtlases NewGlyphAtlases();

// Appends mask glyphs spelling `text` (letters a-z, spaces skip) from (x, y)
// in the colour, and a glyph-run op over them.
scene::Op& AddText(scene::Scene& s, const GlyphAtlases& a, float x, float y,
                   const std::string& text, scene::Color c);

}  // namespace orvo::raster::testing

namespace orvo::raster::testing {

// One hand-built scene of the golden corpus.
struct CorpusScene {
  std::string name;  // also the golden's file name
  scene::Scene (*build)();
};
// Test names print the scene's name.
inline void PrintTo(const CorpusScene& c, std::ostream* os) { *os << c.name; }
// The corpus: every op kind, paint, clip and effect the renderer draws.
const std::vector<CorpusScene>& Corpus();

// A small RGBA picture: a 16 x 12 colour test card with a transparent corner.
std::shared_ptr<scene::Image> TestPicture();
// An 8 x 8 pixel-art picture of hard-edged texels.
std::shared_ptr<scene::Image> PixelArtPicture();

// An effect whose program tints its backdrop (frosted glass), or draws a
// colour ramp when it reads none.
std::shared_ptr<scene::Effect> GlassEffect(float blur);
std::shared_ptr<scene::Effect> RampEffect();

}  // namespace orvo::raster::testing

namespace orvo::raster::testing {

// A typical window of the application, w x h pixels at `scale` pixels a
// point: a sidebar of 40 rows with text, a header, a conversation of 20
// bubbles with shadows and text inside a rounded clip, and a composer. The
// glyph run of sidebar row `row` is op WindowRowText(row) of the scene.
scene::Scene WindowScene(int w, int h, float scale, const GlyphAtlases& atlases);
size_t WindowRowText(const scene::Scene& s, int row);

}  // namespace orvo::raster::testing
