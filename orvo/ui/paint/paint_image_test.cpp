/*
 * Checks how pictures are fitted into boxes and which image op each painter call records. The fit
 * cases call fitIn directly; the others draw opaque bitmaps or a small document through a fresh
 * painter and read the op back from its scene. The expected sources are in pixels of the level
 * that was picked, not of the full bitmap, so most of the numbers depend on the fit, the scale and
 * the halving together.
 */
#include "orvo/ui/paint/paint_image.h"

#include <gtest/gtest.h>

#include <memory>

#include "orvo/internal/scene/scene.h"
#include "orvo/internal/scene/transform.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/layout/layout_test_support.h"
#include "orvo/ui/paint/paint.h"
#include "orvo/ui/paint/paint_svg.h"
#include "orvo/ui/pictures/bitmap.h"
#include "orvo/ui/pictures/svg_image.h"

namespace orvo::ui {
namespace {

// An opaque w x h bitmap.
Bitmap solid(int w, int h) {
  // Four bytes a pixel with no padding between rows, so Stride and the size of Pix must change
  // together. The cast makes the product size_t before it can overflow an int.
  auto pic = std::make_shared<scene::Picture>();
  pic->W = w;
  pic->H = h;
  pic->Stride = 4 * w;
  pic->Pix.assign(static_cast<size_t>(w) * h * 4, 255);
  return NewBitmap(pic);
}

// h and s stand before p because p is constructed from them. The 2000 x 2000 clip decides what
// counts as out of sight below.
struct imagePainter {
  layoutHarness h;
  scene::Scene s;
  Painter p{&h.rt, s, 1};
  imagePainter() { p.clip = {0, 0, 2000, 2000}; }
  // EXPECT_EQ lets the test go on after a wrong count, so at() is used to throw on an empty list
  // instead of reading past it. The reference points into s.Ops: don't draw again while holding
  // it.
  const scene::Op& only() {
    EXPECT_EQ(s.Ops.size(), 1u);
    return s.Ops.at(0);
  }
};

TEST(FitIn, TwoByOneImageInASquareBox) {
  const Rect box{0, 0, 100, 100};
  struct tc {
    uint8_t fit;
    Rect dest, src;
  } cases[] = {
      {kFitContain, {0, 25, 100, 50}, {0, 0, 1, 1}},
      {kFitCover, {0, 0, 100, 100}, {0.25f, 0, 0.5f, 1}},
      {kFitFill, {0, 0, 100, 100}, {0, 0, 1, 1}},
      {kFitScaleDown, {0, 25, 100, 50}, {0, 0, 1, 1}},
      {4, {0, 0, 100, 100}, {0.25f, 0, 0.5f, 1}},  // natural size: the middle 100 x 100
  };
  // Scale-down matches contain because 0.5 is below its limit of 1, and natural size matches cover
  // because cover's larger ratio happens to be 1.
  for (const tc& c : cases) {
    fitted f = fitIn(c.fit, box, 200, 100, 0, 0);
    EXPECT_EQ(f.dest, c.dest) << int{c.fit};
    EXPECT_EQ(f.src, c.src) << int{c.fit};
  }
  // No horizontal free space: a horizontal position changes nothing.
  EXPECT_EQ(fitIn(kFitContain, box, 200, 100, -0.5f, 0).dest, (Rect{0, 25, 100, 50}));
  // Natural size at the top-left shows the picture's top-left.
  EXPECT_EQ(fitIn(4, box, 200, 100, -0.5f, -0.5f).src, (Rect{0, 0, 0.5f, 1}));
  // A picture that misses the box shows nothing.
  EXPECT_EQ(fitIn(4, box, 10, 10, 20, 0).dest.W, 0);
}

TEST(DrawBitmap, DrawnSmallSamplesAHalvedLevel) {
  imagePainter t;
  Bitmap b = solid(1000, 1000);
  t.p.drawBitmap(b, kFitContain, /*gray=*/true, {10, 10, 200, 200}, 0, 0, {4, 4, 4, 4});
  const scene::Op& op = t.only();
  // 5 bitmap pixels a device pixel: halved floor(log2 5) = 2 times.
  ASSERT_NE(op.Image, nullptr);
  // A third halving would leave 125 pixels to fill 200.
  EXPECT_EQ(op.Image->W, 250);
  EXPECT_EQ(op.Src, (Rect{0, 0, 250, 250}));
  EXPECT_EQ(op.Rect, (Rect{10, 10, 200, 200}));
  EXPECT_EQ(op.Kind, scene::OpKind::kImage);
  EXPECT_TRUE(op.Continuous);
  EXPECT_TRUE(op.Grayscale);
  EXPECT_FALSE(op.Pixelated);
}

// At side 30 the ratio is a third and at 10 exactly 1, which still counts as not smaller. At side
// 5 it is 2, so the bitmap is halved to 5 and the request for hard pixels is dropped.
TEST(DrawBitmap, PixelatedOnlyWhenNotDrawnSmaller) {
  Bitmap b = solid(10, 10).Pixelated();
  struct tc {
    float side;
    bool pixelated;
    int levelW;
  } cases[] = {{30, true, 10}, {10, true, 10}, {5, false, 5}};
  for (const tc& c : cases) {
    // A painter for each case, since only() expects a single op in the scene.
    imagePainter t;
    t.p.drawBitmap(b, kFitFill, /*gray=*/false, {0, 0, c.side, c.side}, 0, 0, {});
    EXPECT_EQ(t.only().Pixelated, c.pixelated) << c.side;
    EXPECT_EQ(t.only().Image->W, c.levelW) << c.side;
  }
}

TEST(DrawBitmap, CoverAtScaleTwoCutsTheSourceAndScalesRadii) {
  imagePainter t;
  t.p.scale = 2;
  t.p.opacity = 0.5f;
  Bitmap b = solid(200, 100);
  t.p.drawBitmap(b, kFitCover, /*gray=*/false, {0, 0, 100, 100}, 0, 0, {1, 2, 3, 4});
  const scene::Op& op = t.only();
  EXPECT_EQ(op.Rect, (Rect{0, 0, 200, 200}));
  // The cut starts at 0.25 of the width, 0.25 * 200 = 50. It shows 100 bitmap pixels on 200 device
  // pixels, a ratio of 0.5, so nothing is halved.
  EXPECT_EQ(op.Src, (Rect{50, 0, 100, 100}));
  EXPECT_EQ(op.Radii, (scene::Radii{2, 4, 6, 8}));
  EXPECT_EQ(op.Opacity, 0.5f);
  // Compares pointers: without halving the op shares the bitmap's own image.
  EXPECT_EQ(op.Image, b.img());
}

TEST(ImageRegion, FlipsTintsAndPicksLevels) {
  imagePainter t;
  Bitmap b = solid(64, 32);
  ImageOptions flip{.FlipX = true, .Tint = RGBA(10, 20, 30, 255)};
  t.p.ImageRegion(b, {8, 4, 16, 8}, {100, 100, 16, 8}, flip);
  const scene::Op& op = t.only();
  // Mirrored, the source starts at 8 + 16 = 24 and runs back 16. At one bitmap pixel per device
  // pixel it stays in full-size coordinates.
  EXPECT_EQ(op.Src, (Rect{24, 4, -16, 8}));
  EXPECT_EQ(op.Color, (scene::Color{10, 20, 30, 255}));
  EXPECT_FALSE(op.Continuous);
  // An empty source takes the whole bitmap; drawn at a quarter, level 1.
  imagePainter q;
  q.p.ImageRegion(b, {}, {0, 0, 16, 8}, ImageOptions{.FlipY = true});
  // 64 / 16 and 32 / 8 are both 4, which takes the width from 64 to 16.
  EXPECT_EQ(q.only().Image->W, 16);
  EXPECT_EQ(q.only().Src, (Rect{0, 8, 16, -8}));
  EXPECT_EQ(q.only().Color, scene::Color{});
  // Nothing for an empty destination, none or a destination out of sight.
  imagePainter n;
  // All three calls share one painter, so a single check covers them. The last destination starts
  // at 3000, beyond the clip's 2000.
  n.p.ImageRegion(b, {}, {0, 0, 0, 8}, {});
  n.p.ImageRegion(Bitmap(), {}, {0, 0, 8, 8}, {});
  n.p.ImageRegion(b, {}, {3000, 0, 8, 8}, {});
  EXPECT_TRUE(n.s.Ops.empty());
}

TEST(ImageRegion, KeepsFractionalPixelsUnderARotation) {
  Bitmap b = solid(8, 8);
  const Rect dst{10.3f, 10.6f, 20.2f, 5.5f};
  imagePainter flat;
  flat.p.scale = 2;
  flat.p.ImageRegion(b, {}, dst, {});
  // At scale 2 the left and right edges, 20.6 and 61, land on 21 and 61, which leaves a width of
  // 40.
  EXPECT_EQ(flat.only().Rect, (Rect{21, 21, 40, 11}));
  imagePainter turned;
  turned.p.scale = 2;
  turned.p.transform = scene::Rotation(30);
  turned.p.ImageRegion(b, {}, dst, {});
  const scene::Op& op = turned.only();
  // The rect is only scaled; the rotation travels in the op's Transform.
  EXPECT_FLOAT_EQ(op.Rect.X, 20.6f);
  EXPECT_FLOAT_EQ(op.Rect.Y, 21.2f);
  EXPECT_FLOAT_EQ(op.Rect.W, 40.4f);
  EXPECT_FLOAT_EQ(op.Rect.H, 11);
  EXPECT_TRUE(op.Transform.Set);
}

TEST(PaintImage, ImageElementDrawsItsBitmapInTheContentBox) {
  imagePainter t;
  node e;
  e.kind = Kind::kImage;
  e.x = 10, e.y = 20, e.w = 120, e.h = 70;
  e.pad = {5, 5, 5, 5};
  e.border = {5, 5, 5, 5};
  e.more().image = solid(200, 100);
  e.more().fit = kFitContain;
  // Contain fits 200 x 100 exactly into the 100 x 50 content box, so there is no free space for
  // this offset to act on.
  e.more().objectX = -0.5f;
  e.radius = {3, 3, 3, 3};
  // Border and padding take 10 from each side: 120 - 20 = 100 and 70 - 20 = 50.
  EXPECT_EQ(contentBox(e), (Rect{20, 30, 100, 50}));
  t.p.image(e);
  EXPECT_EQ(t.only().Rect, (Rect{20, 30, 100, 50}));
  EXPECT_EQ(t.only().Radii, (scene::Radii{3, 3, 3, 3}));
  // A bitmap of no size draws nothing.
  imagePainter empty;
  // more() is never called on this node, so image() has to cope with rare() on a node that was
  // given no picture.
  node blank;
  blank.kind = Kind::kImage;
  blank.w = blank.h = 10;
  empty.p.image(blank);
  EXPECT_TRUE(empty.s.Ops.empty());
}

TEST(PaintImage, ImageCallsCentreBitmapsAndDocuments) {
  imagePainter t;
  t.p.Image(solid(20, 10), {0, 0, 40, 40}, kFitContain);
  // Contain also enlarges: the ratios are 2 and 4, the smaller gives 40 x 20, and the 20 left over
  // is split above and below.
  EXPECT_EQ(t.only().Rect, (Rect{0, 10, 40, 20}));
  imagePainter doc;
  doc.p.Image(
      MustParseSVG(
          R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="10"><rect width="20" height="10" fill="#00f"/></svg>)"),
      {0, 0, 40, 40}, kFitContain);
  EXPECT_EQ(doc.only().Rect, (Rect{0, 10, 40, 20}));
  imagePainter none;
  none.p.Image(Bitmap(), {0, 0, 40, 40}, kFitContain);
  none.p.Image(SVG(), {0, 0, 40, 40}, kFitContain);
  EXPECT_TRUE(none.s.Ops.empty());
}

}  // namespace
}  // namespace orvo::ui
