/*
 * Checks the coverage image mostly through its alpha bytes, which hold the product of the clips'
 * coverage. Clips start as plain rectangles and are then given radii, a paint, a mask image or a
 * transform. Expected values follow from pixel centres: image pixel (i, j) is judged at frame
 * point (min.X + i + 0.5, min.Y + j + 0.5). The last tests turn to versions, reuse of an image and
 * agreement between a large area and one-row areas.
 */
#include "orvo/internal/raster/clip_mask.h"

#include <gtest/gtest.h>

#include "orvo/internal/raster/channel.h"
#include "orvo/internal/raster/shape.h"

namespace orvo::raster {
namespace {

uint8_t alphaAt(const scene::Image& img, int x, int y) {
  return img.Pix[static_cast<size_t>((y * img.W + x) * 4 + 3)];
}

scene::ClipShape rectClip(scene::Rect r) {
  scene::ClipShape c;
  c.Rect = r;
  return c;
}

TEST(ClipMask, NoClipsCoverEverything) {
  // The area measures 14 - 10 by 23 - 20 pixels, and a product over no clips is 1, hence 255.
  auto img = ClipMask(nullptr, {}, {10, 20}, {14, 23});
  ASSERT_EQ(img->W, 4);
  ASSERT_EQ(img->H, 3);
  for (size_t i = 0; i < img->Pix.size(); i += 4) {
    EXPECT_EQ(img->Pix[i], 0);
    EXPECT_EQ(img->Pix[i + 3], 255);
  }
}

TEST(ClipMask, ProductOfRoundedClipsInFramePixels) {
  std::vector<scene::ClipShape> clips{rectClip({0, 0, 30, 30}), rectClip({10.5f, 0, 30, 30})};
  clips[0].Radii = {8, 8, 8, 8};
  // The area starts at (5, 5), so image pixel (5, 10) has its centre at frame (10.5, 15.5), right
  // on the second clip's left edge: 0.5 * 255 rounds to 128.
  auto img = ClipMask(nullptr, clips, {5, 5}, {35, 35});
  // Frame pixel (10, 15) is half covered by the second clip.
  EXPECT_EQ(alphaAt(*img, 5, 10), 128);
  EXPECT_EQ(alphaAt(*img, 10, 10), 255);
  EXPECT_EQ(alphaAt(*img, 28, 10), 0);
  // Near the first clip's bottom-right corner its rounded coverage shows.
  detail::shape s = detail::opShape({0, 0, 30, 30}, {8, 8, 8, 8}, false);
  // The second clip covers this point fully, so the product equals the first clip's coverage
  // alone.
  EXPECT_EQ(alphaAt(*img, 23, 23), detail::to8(detail::coverage(s, 28.5f, 28.5f)));
}

TEST(ClipMask, UninvertibleClipHidesEverything) {
  scene::ClipShape c = rectClip({0, 0, 30, 30});
  c.Transform = scene::Scaling(0, 1);
  std::vector<scene::ClipShape> clips{c};
  auto img = ClipMask(nullptr, clips, {0, 0}, {8, 8});
  for (size_t i = 0; i < img->Pix.size(); i++) EXPECT_EQ(img->Pix[i], 0);
}

TEST(ClipMask, GradientPaintFadesLinearly) {
  scene::ClipShape c = rectClip({0, 0, 100, 4});
  c.Paint = scene::PaintKind::kLinear;
  c.Color = {0, 0, 0, 255};
  c.Color2 = {0, 0, 0, 0};
  c.Gradient = {0, 0, 100, 0};
  std::vector<scene::ClipShape> clips{c};
  auto img = ClipMask(nullptr, clips, {0, 0}, {100, 4});
  // The centre 0.5 gives 1 - 0.005, and 0.995 * 255 rounds to 254.
  EXPECT_EQ(alphaAt(*img, 0, 1), 254);
  EXPECT_EQ(alphaAt(*img, 49, 1), 129);  // centre 49.5: 1 - 0.495
  EXPECT_EQ(alphaAt(*img, 99, 1), 1);
}

TEST(ClipMask, MaskImageStretchesOverTheClipAndMirrors) {
  // A 2 x 1 mask: opaque, then transparent.
  auto mask = scene::NewImageRGBA(2, 1, {0, 0, 0, 255, 0, 0, 0, 0});
  scene::ClipShape c = rectClip({0, 0, 8, 2});
  c.Mask = mask;
  c.MaskSrc = {0, 0, 2, 1};
  std::vector<scene::ClipShape> clips{c};
  auto img = ClipMask(nullptr, clips, {0, 0}, {8, 2});
  EXPECT_EQ(alphaAt(*img, 0, 0), 255);
  EXPECT_EQ(alphaAt(*img, 7, 0), 0);
  // A negative width reads the source backwards: the centre 0.5 maps to 2 - 2 * 0.5 / 8 = 1.875,
  // inside the transparent texel.
  clips[0].MaskSrc = {2, 0, -2, 1};
  img = ClipMask(img, clips, {0, 0}, {8, 2});
  EXPECT_EQ(alphaAt(*img, 0, 0), 0);
  EXPECT_EQ(alphaAt(*img, 7, 0), 255);
}

TEST(ClipMask, VersionsAndReuse) {
  std::vector<scene::ClipShape> clips{rectClip({0, 0, 4, 4})};
  auto img = ClipMask(nullptr, clips, {0, 0}, {4, 4});
  uint64_t v = img->Version();
  uint64_t id = img->ID();
  auto same = ClipMask(img, clips, {0, 0}, {4, 4});
  EXPECT_EQ(same.get(), img.get());
  EXPECT_EQ(img->Version(), v + 1);
  ClipMask(img, clips, {0, 0}, {6, 4});
  // This call adds two to the version, one for the new width and one for the new content.
  EXPECT_EQ(img->Version(), v + 3);
  EXPECT_EQ(img->W, 6);
  EXPECT_EQ(img->Pix.size(), 6u * 4 * 4);
  EXPECT_EQ(img->ID(), id);
  // A canvas without pixels still gets the mask's pixels.
  auto canvas = scene::NewCanvas(4, 4);
  ClipMask(canvas, clips, {0, 0}, {4, 4});
  EXPECT_EQ(canvas->Pix.size(), 64u);
}

TEST(ClipMask, LargeAreasSplitOverWorkersAlike) {
  std::vector<scene::ClipShape> clips{rectClip({10, 10, 600, 400})};
  clips[0].Radii = {40, 40, 40, 40};
  clips[0].Continuous = true;
  scene::ClipShape rotated = rectClip({-200, -100, 400, 200});
  rotated.Transform = scene::Translation(320, 240).Mul(scene::Rotation(30));
  clips.push_back(rotated);
  auto big = ClipMask(nullptr, clips, {0, 0}, {640, 480});
  // Row by row on one thread: the same rows from a narrow area per row.
  for (int y : {0, 13, 200, 479}) {
    auto row = ClipMask(nullptr, clips, {0, y}, {640, y + 1});
    for (int x = 0; x < 640; x++) {
      ASSERT_EQ(alphaAt(*big, x, y), alphaAt(*row, x, 0)) << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace orvo::raster
