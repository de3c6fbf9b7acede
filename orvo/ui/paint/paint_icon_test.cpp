/*
 * Checks the icon geometry on worked numbers, then the painter's icon calls by what they leave in
 * the scene. Each painter test builds its own harness, scene and painter, draws a solid square
 * document and reads back the glyphs, the ops and the bytes of the mask atlas. Because the square
 * fills its view, a mask byte of 255 marks a spot it covers and 0 a spot outside it.
 */
#include "orvo/ui/paint/paint_icon.h"

#include <gtest/gtest.h>

#include <string_view>

#include "orvo/internal/scene/atlas.h"
#include "orvo/internal/scene/scene.h"
#include "orvo/ui/layout/layout_test_support.h"
#include "orvo/ui/paint/paint.h"
#include "orvo/ui/pictures/svg_image.h"

namespace orvo::ui {
namespace {

// A solid 10 x 10 square filling its whole view.
constexpr std::string_view kSquare =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><rect width="10" height="10"/></svg>)";

// Members are built in declaration order, so h and s must stay above p, which is constructed from
// both. The 800 x 600 clip is what puts an icon at x = 900 out of sight.
struct iconPainter {
  layoutHarness h;
  scene::Scene s;
  Painter p{&h.rt, s, 1};
  iconPainter() { p.clip = {0, 0, 800, 600}; }

  // U and V are the mask's corner in the atlas, and a row is atlas.W bytes of one byte a texel.
  // Nothing checks x and y, so keep them inside g.W x g.H.
  uint8_t atlasAt(const scene::Glyph& g, int x, int y) const {
    const scene::Atlas& atlas = *h.sys->MaskAtlas;
    return atlas.Pix[static_cast<size_t>(g.V + y) * atlas.W + g.U + x];
  }
};

TEST(IconRotation, FoldsAndQuantises) {
  struct tc {
    float deg;
    // In sixteenths, 359.99 is 5759.84 and rounds to 5760, a full turn, so the result has to fold
    // to 0 after rounding too. 0.03 is 0.48 of them and drops to 0, while 0.04 is 0.64 and becomes
    // one.
    float want;
  } cases[] = {{370, 10}, {-90, 270}, {359.99f, 0}, {0.03f, 0}, {0.04f, 0.0625f}, {720, 0}};
  // Exact comparison holds because multiples of 1/16 in this range have exact float values.
  for (const tc& c : cases) EXPECT_EQ(iconRotation(c.deg), c.want) << c.deg;
}

TEST(IconCanvas, GrowsEvenlyAroundARotatedIcon) {
  // The square's diagonal is 28.28; two more make 30.28, and the next whole side that differs from
  // 20 by an even number is 32.
  EXPECT_EQ(iconCanvas(20, 20, 45).w, 32);
  EXPECT_EQ(iconCanvas(20, 20, 45).h, 32);
  EXPECT_EQ(iconCanvas(20, 10, 0).w, 20);
  EXPECT_EQ(iconCanvas(20, 10, 0).h, 10);
  // A quarter turn swaps the sides, each still grown by two.
  iconCanvasSize quarter = iconCanvas(20, 10, 90);
  EXPECT_EQ(quarter.w, 12);
  EXPECT_EQ(quarter.h, 22);
  // Three quarters and a half turn likewise: the trigonometry's rounding
  // must not add a pixel.
  iconCanvasSize threeQuarters = iconCanvas(20, 10, 270);
  EXPECT_EQ(threeQuarters.w, 12);
  EXPECT_EQ(threeQuarters.h, 22);
  // A half turn covers the same 20 x 10 area but still grows by two: the ungrown canvas is for
  // rotation 0.
  EXPECT_EQ(iconCanvas(20, 10, 180).w, 22);
  EXPECT_EQ(iconCanvas(20, 10, 180).h, 12);
}

TEST(IconKey, IgnoresNothingButColour) {
  uint64_t k = iconKey(7, 20, 20, 45);
  EXPECT_EQ(k, iconKey(7, 20, 20, 45));
  EXPECT_NE(k, iconKey(8, 20, 20, 45));
  EXPECT_NE(k, iconKey(7, 21, 20, 45));
  EXPECT_NE(k, iconKey(7, 20, 21, 45));
  // One sixteenth of a degree is the smallest step between two quantised rotations, so even
  // neighbours need masks of their own.
  EXPECT_NE(k, iconKey(7, 20, 20, 45.0625f));
}

TEST(PaintIcon, RotatedIconIsPlacedAroundItsBox) {
  iconPainter t;
  SVG svg = MustParseSVG(kSquare);
  t.p.drawIcon(svg, {10, 10, 20, 20}, 45, RGBA(0, 0, 0, 255));
  ASSERT_EQ(t.s.Glyphs.size(), 1u);
  const scene::Glyph& g = t.s.Glyphs[0];
  // The box's centre is at 10 + 10 = 20, and half of the 32 pixel canvas before it is 4.
  EXPECT_EQ(g.X, 4);
  EXPECT_EQ(g.Y, 4);
  EXPECT_EQ(g.W, 32);
  EXPECT_EQ(g.H, 32);
  // The square's centre is covered, the canvas corners are not.
  EXPECT_EQ(t.atlasAt(g, 16, 16), 255);
  EXPECT_EQ(t.atlasAt(g, 0, 0), 0);
  ASSERT_EQ(t.s.Ops.size(), 1u);
  EXPECT_EQ(t.s.Ops[0].Kind, scene::OpKind::kGlyphs);
  EXPECT_EQ(t.s.Ops[0].Start, 0);
  EXPECT_EQ(t.s.Ops[0].End, 1);
}

TEST(PaintIcon, ColoursShareOneMask) {
  iconPainter t;
  SVG svg = MustParseSVG(kSquare);
  // The opacity goes into the glyph's alpha, 255 * 0.5 rounded to 128, and leaves the mask at full
  // coverage.
  t.p.opacity = 0.5;
  t.p.Icon(svg, 0, 0, 10, 10, RGBA(255, 0, 0, 255));
  t.p.Icon(svg, 40, 0, 10, 10, RGBA(0, 0, 255, 255));
  ASSERT_EQ(t.s.Glyphs.size(), 2u);
  const scene::Glyph& a = t.s.Glyphs[0];
  const scene::Glyph& b = t.s.Glyphs[1];
  EXPECT_EQ(a.U, b.U);
  EXPECT_EQ(a.V, b.V);
  EXPECT_EQ(a.Color, (scene::Color{255, 0, 0, 128}));
  EXPECT_EQ(b.Color, (scene::Color{0, 0, 255, 128}));
  EXPECT_EQ(b.X, 40);
  // An unrotated mask has no margin, so its first and last texels are covered.
  EXPECT_EQ(t.atlasAt(a, 0, 0), 255);
  EXPECT_EQ(t.atlasAt(a, 9, 9), 255);
}

TEST(PaintIcon, DrawsNothingWhenItCannotShow) {
  iconPainter t;
  SVG svg = MustParseSVG(kSquare);
  // In turn: no document, a fully transparent colour, a width under half a pixel, a width above
  // kMaxIconSide, and a place right of the clip.
  t.p.Icon(SVG(), 0, 0, 10, 10, RGBA(0, 0, 0, 255));
  t.p.Icon(svg, 0, 0, 10, 10, RGBA(0, 0, 0, 0));
  t.p.Icon(svg, 0, 0, 0.4f, 10, RGBA(0, 0, 0, 255));
  t.p.Icon(svg, 0, 0, 5000, 10, RGBA(0, 0, 0, 255));
  t.p.Icon(svg, 900, 0, 10, 10, RGBA(0, 0, 0, 255));
  EXPECT_TRUE(t.s.Glyphs.empty());
  EXPECT_TRUE(t.s.Ops.empty());
}

}  // namespace
}  // namespace orvo::ui
