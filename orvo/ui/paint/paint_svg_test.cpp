/*
 * Checks SVG pictures from the fitting arithmetic through the emitted image ops to the engine's
 * cache, and then icon elements, which end up as glyphs. The picture tests draw through a Painter
 * tied to a layoutHarness engine, so they can read both the ops and rt.pictures, and they move
 * rt.frame by hand to age the cache. Expected rectangles are in pixels, which equal points except
 * where a test sets another scale.
 */
#include "orvo/ui/paint/paint_svg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string_view>

#include "orvo/internal/scene/scene.h"
#include "orvo/ui/core/api_support.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/layout/layout_test_support.h"
#include "orvo/ui/paint/paint.h"
#include "orvo/ui/pictures/svg_image.h"

namespace orvo::ui {
namespace {

// A 100 x 50 document in one fixed colour.
constexpr std::string_view kWide =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="50"><rect width="100" height="50" fill="#f00"/></svg>)";
// A 10 x 10 document painted in the current colour.
constexpr std::string_view kTinted =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><rect width="10" height="10" fill="currentColor"/></svg>)";

// p refers to both h and s, so it must stay declared after them: members are built in order of
// declaration.
struct picturePainter {
  layoutHarness h;
  scene::Scene s;
  Painter p{&h.rt, s, 1};
  picturePainter() { p.clip = {0, 0, 800, 600}; }
  void draw(const SVG& svg, uint8_t fit, const Rect& box, Color c) {
    p.drawSVG(svg, fit, /*gray=*/false, box, 0, 0, {}, c);
  }
};

// The document is twice as wide as the box. Contain halves it to 50 x 25 and leaves 12.5 above;
// cover keeps 100 x 50, so X is -25 when centred and 0 at objX -0.5. Fit 9 is no known value and
// draws at natural size, where objX 0.5 lines up the right edges at X -50.
TEST(FittedRect, PlacesTheDocumentByFitAndPosition) {
  struct tc {
    uint8_t fit;
    float objX, objY;
    scene::Rect want;
  } cases[] = {
      {kFitContain, 0, 0, {0, 12.5f, 50, 25}},   {kFitCover, 0, 0, {-25, 0, 100, 50}},
      {kFitCover, -0.5f, 0, {0, 0, 100, 50}},    {kFitFill, 0.5f, 0.5f, {0, 0, 50, 50}},
      {kFitScaleDown, 0, 0, {0, 12.5f, 50, 25}}, {9, 0.5f, -0.5f, {-50, 0, 100, 50}},
  };
  for (const tc& c : cases) {
    EXPECT_EQ(fittedRect({0, 0, 50, 50}, 100, 50, c.fit, c.objX, c.objY), c.want) << int{c.fit};
  }
  // Scale down never enlarges.
  EXPECT_EQ(fittedRect({0, 0, 400, 400}, 100, 50, kFitScaleDown, 0, 0),
            (scene::Rect{150, 175, 100, 50}));
}

TEST(PaintSVG, CoverDrawsTheMiddleOfTheImage) {
  picturePainter t;
  SVG svg = MustParseSVG(kWide);
  t.p.drawSVG(svg, kFitCover, /*gray=*/true, {10, 20, 50, 50}, 0, 0, {2, 2, 2, 2},
              RGBA(0, 0, 0, 255));
  ASSERT_EQ(t.s.Ops.size(), 1u);
  const scene::Op& op = t.s.Ops[0];
  EXPECT_EQ(op.Kind, scene::OpKind::kImage);
  EXPECT_EQ(op.Rect, (scene::Rect{10, 20, 50, 50}));
  // The box shows 50 of the 100 pixels, so (100 - 50) / 2 = 25 are skipped on the left. The image
  // itself still holds the whole document.
  EXPECT_EQ(op.Src, (scene::Rect{25, 0, 50, 50}));
  EXPECT_TRUE(op.Grayscale);
  EXPECT_EQ(op.Radii[0], 2);
  ASSERT_NE(op.Image, nullptr);
  EXPECT_EQ(op.Image->W, 100);
  EXPECT_EQ(op.Image->H, 50);
  // Drawn in the document's own red, premultiplied and opaque.
  EXPECT_EQ(op.Image->Pix[0], 255);
  EXPECT_EQ(op.Image->Pix[3], 255);
}

TEST(PaintSVG, StretchedPictureFillsTheBoxUncut) {
  picturePainter t;
  // At scale 2 the 30 x 40 point box becomes 60 x 80 pixels, and Src covers the same size because
  // a stretched picture has nothing to cut.
  t.p.scale = 2;
  t.draw(MustParseSVG(kWide), kFitFill, {1, 1, 30, 40}, RGBA(0, 0, 0, 255));
  ASSERT_EQ(t.s.Ops.size(), 1u);
  EXPECT_EQ(t.s.Ops[0].Rect, (scene::Rect{2, 2, 60, 80}));
  EXPECT_EQ(t.s.Ops[0].Src, (scene::Rect{0, 0, 60, 80}));
  EXPECT_EQ(t.h.rt.pictures.begin()->first.stretch, true);
}

// In turn: an empty document, a side above kMaxIconSide, a width of 0.4 that rounds to 0, and a
// box to the right of the 800 wide clip. Each is turned away before a picture is made, which is
// why the cache stays empty too.
TEST(PaintSVG, DrawsNothingWhenItCannotShow) {
  picturePainter t;
  SVG svg = MustParseSVG(kWide);
  t.draw(SVG(), kFitFill, {0, 0, 10, 10}, RGBA(0, 0, 0, 255));
  t.draw(svg, kFitFill, {0, 0, 5000, 10}, RGBA(0, 0, 0, 255));
  t.draw(svg, kFitFill, {0, 0, 0.4f, 10}, RGBA(0, 0, 0, 255));
  t.draw(svg, kFitFill, {900, 0, 10, 10}, RGBA(0, 0, 0, 255));
  EXPECT_TRUE(t.s.Ops.empty());
  EXPECT_TRUE(t.h.rt.pictures.empty());
}

TEST(PictureCache, KeysOnColourOnlyWhenTheDocumentUsesIt) {
  picturePainter t;
  SVG fixed = MustParseSVG(kWide);
  t.draw(fixed, kFitFill, {0, 0, 10, 10}, RGBA(255, 0, 0, 255));
  t.draw(fixed, kFitFill, {0, 0, 10, 10}, RGBA(0, 0, 255, 255));
  ASSERT_EQ(t.s.Ops.size(), 2u);
  // The fixed document is keyed with colour 0 whatever colour is passed, so the second draw is a
  // cache hit.
  EXPECT_EQ(t.s.Ops[0].Image, t.s.Ops[1].Image);
  EXPECT_EQ(t.h.rt.pictures.size(), 1u);

  SVG tinted = MustParseSVG(kTinted);
  t.draw(tinted, kFitFill, {0, 0, 10, 10}, RGBA(255, 0, 0, 255));
  t.draw(tinted, kFitFill, {0, 0, 10, 10}, RGBA(0, 0, 255, 255));
  ASSERT_EQ(t.s.Ops.size(), 4u);
  // Both colours are drawn in one frame, so the second may not take over the first one's pixels.
  // With the fixed document that makes three entries.
  EXPECT_NE(t.s.Ops[2].Image, t.s.Ops[3].Image);
  EXPECT_EQ(t.s.Ops[2].Image->Pix[0], 255);
  EXPECT_EQ(t.s.Ops[3].Image->Pix[2], 255);
  EXPECT_EQ(t.h.rt.pictures.size(), 3u);
}

TEST(PictureCache, ColourChangeInALaterFrameReusesTheBuffer) {
  picturePainter t;
  SVG tinted = MustParseSVG(kTinted);
  t.draw(tinted, kFitFill, {0, 0, 10, 10}, RGBA(255, 0, 0, 255));
  std::shared_ptr<scene::Image> red = t.s.Ops[0].Image;
  // Read now, because red shares the image that the next draw will change.
  uint64_t version = red->Version();
  // Without this step the red picture would count as used in the current frame and the green one
  // would get a buffer of its own.
  t.h.rt.frame++;
  t.draw(tinted, kFitFill, {0, 0, 10, 10}, RGBA(0, 255, 0, 255));
  EXPECT_EQ(t.s.Ops[1].Image, red);
  EXPECT_GT(red->Version(), version);
  EXPECT_EQ(red->Pix[0], 0);
  EXPECT_EQ(red->Pix[1], 255);
  EXPECT_EQ(t.h.rt.pictures.size(), 1u);
}

TEST(PictureCache, PrunesPicturesUnusedForThirtyFrames) {
  picturePainter t;
  t.draw(MustParseSVG(kWide), kFitFill, {0, 0, 10, 10}, RGBA(0, 0, 0, 255));
  uint64_t drawn = t.h.rt.frame;
  // At exactly 30 frames after the last use the picture stays, and one frame later it goes.
  t.h.rt.frame = drawn + kPictureFrames;
  prunePictures(t.h.rt);
  EXPECT_EQ(t.h.rt.pictures.size(), 1u);
  t.h.rt.frame = drawn + kPictureFrames + 1;
  prunePictures(t.h.rt);
  EXPECT_TRUE(t.h.rt.pictures.empty());
}

TEST(IconElement, RotateTurnsIconsAndTransformsOthers) {
  layoutHarness h;
  h.begin();
  SVG svg = MustParseSVG(kTinted);
  // An icon keeps the angle just as given, 370 and not 10, and its transform stays untouched;
  // another element turns the angle into a matrix.
  node* icon = coreIcon(h.c, &svg)->Rotate(370);
  EXPECT_EQ(icon->rare().rotate, 370);
  EXPECT_TRUE(icon->rare().transform.IsIdentity());
  EXPECT_EQ(icon->aspect, 1);
  node* box = h.box()->Rotate(90);
  EXPECT_EQ(box->rare().transform.m, Rotation(90).m);
  // The statement in a death test runs in a child process, so box and icon stay as they were in
  // this one.
  EXPECT_DEATH(box->Rotate(NAN), "ui: transform values must be finite");
  EXPECT_DEATH(icon->Rotate(INFINITY), "ui: transform values must be finite");
  EXPECT_FALSE(coreIcon(h.c, nullptr)->rare().svg);
}

TEST(IconElement, PaintsInItsContentBoxInGreyWhenGrayscale) {
  layoutHarness h;
  SVG svg = MustParseSVG(kTinted);
  h.drawFrame(100, 100, 1, [&] {
    // Padding of 5 on each side leaves a 20 x 20 content box inside the 30 x 30 element.
    coreIcon(h.c, &svg)->Size(30, 30)->Padding({5})->TextColor(RGBA(255, 0, 0, 255))->Rotate(-90);
    coreIcon(h.c, &svg)->Size(20, 20)->TextColor(RGBA(255, 0, 0, 255))->more().grayscale = true;
  });
  ASSERT_EQ(h.rt.scene.Glyphs.size(), 2u);
  const scene::Glyph& turned = h.rt.scene.Glyphs[0];
  // A quarter turn of a 20 x 20 icon grows its canvas by two on each axis.
  EXPECT_EQ(turned.X, 4);
  // The two extra pixels are shared by both sides, so the glyph starts at 5 - 1 = 4.
  EXPECT_EQ(turned.W, 22);
  EXPECT_EQ(turned.Color, (scene::Color{255, 0, 0, 255}));
  // 0.2126 x 255 + 0.5 = 54.7.
  EXPECT_EQ(h.rt.scene.Glyphs[1].Color, (scene::Color{54, 54, 54, 255}));
  EXPECT_EQ(h.rt.scene.Glyphs[1].Y, 30);
}

}  // namespace
}  // namespace orvo::ui
