#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "orvo/internal/raster/blend.h"
#include "orvo/internal/raster/renderer.h"
#include "orvo/internal/raster/shape.h"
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

// 16 x 16 texels whose colour bytes run through every value: mostly opaque,
// some clear, some half covered (premultiplied).
std::shared_ptr<scene::Image> rampPicture() {
  std::vector<uint8_t> pix;
  for (int i = 0; i < 256; i++) {
    uint8_t a = i % 5 == 0 ? 0 : i % 7 == 0 ? 128 : 255;
    auto times = [&](int v) { return static_cast<uint8_t>(v * a / 255); };
    pix.insert(pix.end(), {times(i), times(255 - i), times(i * 7 % 256), a});
  }
  return scene::NewImageRGBA(16, 16, std::move(pix));
}

// What the image op gives pixel by pixel with no shortcut: the shape's
// coverage times the opacity, and a bilinear sample by its weights alone.
Image drawnByHand(const scene::Scene& background, const scene::Op& op) {
  Image out = Draw(background);
  const scene::Image& img = *op.Image;
  detail::shape sh = detail::opShape(op.Rect, op.Radii, op.Continuous);
  const float sx = op.Src.W / op.Rect.W;
  const float sy = op.Src.H / op.Rect.H;
  auto texel = [&](int x, int y, int c) {
    x = std::clamp(x, static_cast<int>(op.Src.X), static_cast<int>(op.Src.X + op.Src.W) - 1);
    y = std::clamp(y, static_cast<int>(op.Src.Y), static_cast<int>(op.Src.Y + op.Src.H) - 1);
    return static_cast<float>(img.Pix[static_cast<size_t>((y * img.W + x) * 4 + c)]);
  };
  for (int y = 0; y < out.H(); y++) {
    for (int x = 0; x < out.W(); x++) {
      const float cx = static_cast<float>(x) + 0.5f;
      const float cy = static_cast<float>(y) + 0.5f;
      const float g = (op.Opacity == 0 ? 1 : op.Opacity) * detail::coverage(sh, cx, cy);
      if (!(g > 0)) continue;
      const float su = op.Src.X + sx * (cx - op.Rect.X) - 0.5f;
      const float sv = op.Src.Y + sy * (cy - op.Rect.Y) - 0.5f;
      const int tx = static_cast<int>(std::floor(su));
      const int ty = static_cast<int>(std::floor(sv));
      const float fx = su - std::floor(su);
      const float fy = sv - std::floor(sv);
      detail::color4 c;
      for (int k = 0; k < 4; k++) {
        float top = (1 - fx) * texel(tx, ty, k) + fx * texel(tx + 1, ty, k);
        float bottom = (1 - fx) * texel(tx, ty + 1, k) + fx * texel(tx + 1, ty + 1, k);
        c[static_cast<size_t>(k)] = (top * (1 - fy) + bottom * fy) / 255;
      }
      detail::blend(out.Pix().data() + static_cast<size_t>(y) * static_cast<size_t>(out.Stride()) +
                        static_cast<size_t>(x) * 4,
                    g, c);
    }
  }
  return out;
}

// Every pixel of an image op is the byte its coverage and sample make, drawn
// at the picture's own size (where texels are taken whole) and off it.
TEST(ImageOp, EveryPixelIsItsSampleBlended) {
  const struct {
    const char* name;
    scene::Rect rect;
    float radius;
    float opacity;
  } cases[] = {
      {"own size, whole pixels", {2, 3, 16, 16}, 0, 0},
      {"own size, half opacity", {2, 3, 16, 16}, 0, 0.5f},
      {"own size, rounded corners", {2, 3, 16, 16}, 5, 0},
      {"half a pixel off", {2.5f, 3.25f, 16, 16}, 0, 0},
      {"a hair off across, whole rows", {1.995f, 3, 16, 16}, 0, 0},
      {"half as large again", {1, 1, 24, 24}, 0, 0},
  };
  for (const auto& c : cases) {
    const scene::Scene background = NewScene(28, 28, {30, 60, 90, 255});
    scene::Scene s = background;
    scene::Op& op = s.Ops.emplace_back();
    op.Kind = scene::OpKind::kImage;
    op.Rect = c.rect;
    op.Radii = {c.radius, c.radius, c.radius, c.radius};
    op.Opacity = c.opacity;
    op.Image = rampPicture();
    op.Src = {0, 0, 16, 16};
    EXPECT_TRUE(testing::SameBytes(Draw(s), drawnByHand(background, op))) << c.name;
  }
}

}  // namespace
}  // namespace orvo::raster
