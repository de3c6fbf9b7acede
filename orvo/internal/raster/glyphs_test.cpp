#include <gtest/gtest.h>

#include "orvo/internal/raster/renderer.h"
#include "orvo/internal/raster/test_support.h"
#include "orvo/internal/scene/atlas.h"

namespace orvo::raster {
namespace {

using testing::At;
using testing::Draw;
using testing::NewScene;
using testing::Pixel;

// A mask atlas holding one 4 x 1 glyph with texels 255, 128, 64, 0 at (0, 0),
// and a colour atlas with one opaque red texel and one subpixel texel of red
// coverage only.
struct atlases {
  std::shared_ptr<scene::Atlas> mask = scene::NewAtlas(1, 16);
  std::shared_ptr<scene::Atlas> color = scene::NewAtlas(4, 16);
  atlases() {
    const uint8_t m[4] = {255, 128, 64, 0};
    mask->Put(0, 0, 4, 1, m, 4);
    const uint8_t c[8] = {255, 0, 0, 255, 255, 0, 0, 255};
    color->Put(0, 0, 2, 1, c, 8);
  }
};

scene::Scene glyphScene(const atlases& a, scene::Glyph g, int w = 16, int h = 4) {
  scene::Scene s = NewScene(w, h);
  s.MaskAtlas = a.mask;
  s.ColorAtlas = a.color;
  s.Glyphs.push_back(g);
  scene::Op& op = s.Ops.emplace_back();
  op.Kind = scene::OpKind::kGlyphs;
  op.Start = 0;
  op.End = 1;
  return s;
}

scene::Glyph maskGlyph(float x, scene::Color c) {
  scene::Glyph g;
  g.X = x;
  g.Y = 1;
  g.UW = 4;
  g.VH = 1;
  g.Color = c;
  return g;
}

TEST(Glyphs, PositionsRoundHalvesAwayFromZero) {
  atlases a;
  Image at = Draw(glyphScene(a, maskGlyph(10.5f, {0, 0, 0, 255})));
  EXPECT_EQ(At(at, 11, 1).A, 255);
  EXPECT_EQ(At(at, 10, 1).A, 0);
  Image neg = Draw(glyphScene(a, maskGlyph(-0.5f, {0, 0, 0, 255})));
  EXPECT_EQ(At(neg, 0, 1).A, 128);  // texel 1 of a glyph placed at -1
}

TEST(Glyphs, OpaqueMaskTextWritesTheMaskIntoAlpha) {
  atlases a;
  Image img = Draw(glyphScene(a, maskGlyph(2, {0, 0, 0, 255})));
  EXPECT_EQ(At(img, 2, 1), (Pixel{0, 0, 0, 255}));
  EXPECT_EQ(At(img, 3, 1), (Pixel{0, 0, 0, 128}));
  EXPECT_EQ(At(img, 4, 1), (Pixel{0, 0, 0, 64}));
  EXPECT_EQ(At(img, 5, 1), Pixel{});
}

TEST(Glyphs, GeneralPathIsCorrectedOnlyWithTextParameters) {
  atlases a;
  scene::Scene plain = glyphScene(a, maskGlyph(2, {0, 0, 0, 254}));
  Image p = Draw(plain);
  EXPECT_EQ(At(p, 3, 1).A, 127);  // 128/255 x 254/255 x 255 = 127.5 in float -> 127
  EXPECT_EQ(At(p, 2, 1).A, 254);
  scene::Scene corrected = plain;
  corrected.Text.Contrast = 1;
  Image c = Draw(corrected);
  EXPECT_GT(At(c, 3, 1).A, At(p, 3, 1).A);  // dark text gains contrast
  EXPECT_EQ(At(c, 2, 1).A, 254);
}

TEST(Glyphs, ColorGlyphsFadeButAreNeverTinted) {
  atlases a;
  scene::Glyph g;
  g.X = 1;
  g.Y = 1;
  g.UW = 1;
  g.VH = 1;
  g.Colored = true;
  g.Color = {0, 255, 0, 128};
  Image img = Draw(glyphScene(a, g));
  EXPECT_EQ(At(img, 1, 1), (Pixel{0, 0, 128, 128}));
}

TEST(Glyphs, GlyphsOutsideTheirAtlasAreSkipped) {
  atlases a;
  scene::Glyph g = maskGlyph(2, {0, 0, 0, 255});
  g.U = 14;  // 14 + 4 > 16
  Image img = Draw(glyphScene(a, g));
  for (int x = 0; x < 16; x++) EXPECT_EQ(At(img, x, 1), Pixel{});
  // A colour glyph in a one-byte atlas has no colour to read.
  scene::Glyph c;
  c.X = 1;
  c.Y = 1;
  c.UW = 1;
  c.VH = 1;
  c.Colored = true;
  c.Color = {255, 255, 255, 255};
  scene::Scene wrong = glyphScene(a, c);
  wrong.ColorAtlas = a.mask;
  EXPECT_EQ(At(Draw(wrong), 1, 1), Pixel{});
}

TEST(Glyphs, TransformedSubpixelGlyphUsesTheMeanCoverage) {
  atlases a;
  scene::Glyph g;
  g.U = 1;
  g.UW = 1;
  g.VH = 1;
  g.Subpixel = true;
  g.Color = {0, 0, 0, 255};
  // Scaled up fourfold: the texel's red-only coverage becomes a third.
  g.Transform = scene::Scaling(4, 4);
  Image img = Draw(glyphScene(a, g, 8, 8));
  EXPECT_EQ(At(img, 2, 2), (Pixel{0, 0, 0, 85}));
  // Untransformed, red alone is covered.
  g.Transform = {};
  g.X = 1;
  g.Y = 1;
  Image flat = Draw(glyphScene(a, g, 8, 8));
  EXPECT_EQ(At(flat, 1, 1), (Pixel{0, 0, 0, 85}));
  scene::Scene onWhite = glyphScene(a, g, 8, 8);
  onWhite.Clear = {255, 255, 255, 255};
  Image w = Draw(onWhite);
  EXPECT_EQ(At(w, 1, 1), (Pixel{255, 255, 0, 255}));
}

}  // namespace
}  // namespace orvo::raster
