#include <gtest/gtest.h>

#include "orvo/internal/raster/renderer.h"
#include "orvo/internal/raster/test_support.h"
#include "orvo/internal/scene/image.h"

namespace orvo::raster {
namespace {

using testing::At;
using testing::Draw;
using testing::NewScene;
using testing::Pixel;

// A 2 x 2 picture: red, green / blue, white; all opaque.
std::shared_ptr<scene::Image> quad() {
  return scene::NewImageRGBA(2, 2,
                             {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255});
}

scene::Scene imageScene(scene::Rect r, scene::Rect src, int size = 8) {
  scene::Scene s = NewScene(size, size);
  scene::Op& op = s.Ops.emplace_back();
  op.Kind = scene::OpKind::kImage;
  op.Rect = r;
  op.Image = quad();
  op.Src = src;
  return s;
}

TEST(ImageOp, PixelArtAtTwiceItsSizeHasHardEdges) {
  scene::Scene s = imageScene({0, 0, 4, 4}, {0, 0, 2, 2});
  s.Ops[0].Pixelated = true;
  Image img = Draw(s);
  const Pixel red{0, 0, 255, 255};
  const Pixel white{255, 255, 255, 255};
  for (int y = 0; y < 2; y++) {
    for (int x = 0; x < 2; x++) {
      EXPECT_EQ(At(img, x, y), red);
      EXPECT_EQ(At(img, x + 2, y + 2), white);
    }
  }
  // Without the filter the texels blend.
  s.Ops[0].Pixelated = false;
  EXPECT_NE(At(Draw(s), 1, 1), red);
}

TEST(ImageOp, SourceBeyondThePictureRepeatsItsEdge) {
  // The source reaches one texel past the right edge: the last column repeats.
  Image img = Draw(imageScene({0, 0, 3, 1}, {0, 0, 3, 1}));
  EXPECT_EQ(At(img, 2, 0), At(img, 1, 0));
  EXPECT_EQ(At(img, 2, 0), (Pixel{0, 255, 0, 255}));
  // A part of the sheet never shows its neighbours: texel (1, 0) alone.
  Image part = Draw(imageScene({0, 0, 4, 4}, {1, 0, 1, 1}));
  EXPECT_EQ(At(part, 0, 3), (Pixel{0, 255, 0, 255}));
  // Far outside the picture: clamped to its edge, never read out of bounds.
  Image far = Draw(imageScene({0, 0, 2, 2}, {-50, -50, 2, 2}));
  EXPECT_EQ(At(far, 0, 0), (Pixel{0, 0, 255, 255}));
}

TEST(ImageOp, NegativeSourceWidthFlips) {
  Image img = Draw(imageScene({0, 0, 2, 2}, {2, 0, -2, 2}));
  EXPECT_EQ(At(img, 0, 0), (Pixel{0, 255, 0, 255}));
  EXPECT_EQ(At(img, 1, 0), (Pixel{0, 0, 255, 255}));
}

TEST(ImageOp, TintAndGrey) {
  scene::Scene s = imageScene({0, 0, 2, 2}, {0, 0, 2, 2});
  s.Ops[0].Color = {0, 0, 0, 0};  // untinted
  EXPECT_EQ(At(Draw(s), 0, 0), (Pixel{0, 0, 255, 255}));
  s.Ops[0].Color = {255, 255, 255, 128};  // half strength
  EXPECT_EQ(At(Draw(s), 0, 0), (Pixel{0, 0, 128, 128}));
  s.Ops[0].Color = {};
  s.Ops[0].Grayscale = true;
  s.Ops[0].Image = scene::NewImageRGBA(1, 1, {100, 100, 100, 128});
  s.Ops[0].Src = {0, 0, 1, 1};
  Pixel grey = At(Draw(s), 0, 0);
  EXPECT_EQ(grey.A, 128);
  EXPECT_EQ(grey.R, 100);
}

TEST(ImageOp, SquareImagesHaveExactFractionalEdges) {
  scene::Scene s = NewScene(4, 4);
  scene::Op& op = s.Ops.emplace_back();
  op.Kind = scene::OpKind::kImage;
  op.Rect = {0.5f, 0, 2, 4};
  op.Image = scene::NewImageRGBA(1, 1, {255, 255, 255, 255});
  op.Src = {0, 0, 1, 1};
  Image img = Draw(s);
  EXPECT_EQ(At(img, 0, 1).A, 128);
  EXPECT_EQ(At(img, 1, 1).A, 255);
  EXPECT_EQ(At(img, 2, 1).A, 128);
}

}  // namespace
}  // namespace orvo::raster
