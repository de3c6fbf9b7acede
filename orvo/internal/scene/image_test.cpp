/*
 * Checks how images get their ID, version and pixels, whether they start from raw bytes, a decoded
 * Picture or an empty canvas. The conversion tests compare the stored bytes with tightly packed
 * premultiplied RGBA. The later tests follow the version through size changes and the pixels
 * through the drop and restore callbacks.
 */
#include "orvo/internal/scene/image.h"

#include <gtest/gtest.h>

#include <vector>

#include "orvo/internal/scene/scene.h"

namespace orvo::scene {
namespace {

TEST(Image, IdsAreUniqueAndVersionsStartAtOne) {
  auto a = NewImageRGBA(1, 1, {});
  auto b = NewCanvas(2, 2);
  // An empty picture still produces an image and uses up an ID.
  auto c = NewImage({});
  EXPECT_GT(a->ID(), 0u);
  // The exact step of one holds only while nothing else creates images between these calls.
  EXPECT_EQ(b->ID(), a->ID() + 1);
  EXPECT_EQ(c->ID(), b->ID() + 1);
  EXPECT_EQ(a->Version(), 1u);
  a->Changed();
  EXPECT_EQ(a->Version(), 2u);
}

TEST(Image, TightPremultipliedPicturesShareTheirStorage) {
  Picture p{2, 1, 8, PixelModel::kRGBA, {1, 2, 3, 4, 5, 6, 7, 8}};
  // Taken before the move: moving a vector hands over its buffer, so an equal address afterwards
  // shows that no copy was made. The stride of 8 is exactly two 4-byte pixels, so there is no
  // padding to strip.
  const uint8_t* data = p.Pix.data();
  auto img = NewImage(std::move(p));
  EXPECT_EQ(img->Pix.data(), data);
  EXPECT_EQ(img->W, 2);
  EXPECT_EQ(img->H, 1);
}

TEST(Image, OtherPicturesAreConvertedToPremultipliedRGBA) {
  struct Case {
    const char* name;
    Picture picture;
    std::vector<uint8_t> want;
  };
  // Each picture lists width, height, stride, model and bytes. Straight alpha: 128 * 128 / 255 is
  // about 64. Padded rows: with a stride of 6 the second row starts at byte 6, and the last row
  // may omit its padding.
  const Case cases[] = {
      {"straight alpha", {1, 1, 4, PixelModel::kNRGBA, {255, 128, 0, 128}}, {128, 64, 0, 128}},
      {"padded rows",
       {1, 2, 6, PixelModel::kRGBA, {1, 2, 3, 4, 0, 0, 5, 6, 7, 8}},
       {1, 2, 3, 4, 5, 6, 7, 8}},
      {"rgb", {1, 1, 3, PixelModel::kRGB, {9, 8, 7}}, {9, 8, 7, 255}},
      {"gray", {2, 1, 2, PixelModel::kGray, {0, 200}}, {0, 0, 0, 255, 200, 200, 200, 255}},
      {"gray alpha", {1, 1, 2, PixelModel::kGrayAlpha, {255, 0}}, {0, 0, 0, 0}},
      // Rows the picture does not hold come out transparent instead of being read.
      {"short", {1, 2, 4, PixelModel::kNRGBA, {10, 20, 30, 255}}, {10, 20, 30, 255, 0, 0, 0, 0}},
      {"negative size", {-3, 2, 4, PixelModel::kRGBA, {}}, {}},
  };
  for (const Case& c : cases) {
    auto img = NewImage(c.picture);
    EXPECT_EQ(img->Pix, c.want) << c.name;
    EXPECT_EQ(img->Version(), 1u) << c.name;
  }
}

TEST(Image, ResizeBumpsTheVersionAndKeepsCanvasesWithoutPixels) {
  auto canvas = NewCanvas(4, 4);
  ASSERT_TRUE(canvas->Scene);
  EXPECT_EQ(canvas->Scene->Width, 4);
  EXPECT_EQ(canvas->Scene->Scale, 1);
  EXPECT_TRUE(canvas->Pix.empty());
  canvas->Resize(8, 2);
  EXPECT_TRUE(canvas->Pix.empty());
  EXPECT_EQ(canvas->Version(), 2u);
  EXPECT_EQ(canvas->W, 8);

  auto img = NewImageRGBA(2, 2, std::vector<uint8_t>(16, 7));
  img->Resize(1, 2);
  EXPECT_EQ(img->Pix.size(), 8u);
  EXPECT_EQ(img->Pix[0], 7);
  img->Resize(4, 4);
  // Growing to 4 x 4 gives 64 zero bytes, so none of the old 7s survive.
  EXPECT_EQ(img->Pix, std::vector<uint8_t>(64, 0));
  EXPECT_EQ(img->Version(), 3u);
}

TEST(Image, DroppedPixelsComeBackThroughRestore) {
  auto img = NewImageRGBA(1, 1, {1, 2, 3, 4});
  int restored = 0;
  int dropped = 0;
  img->Restore = [&] {
    restored++;
    return std::vector<uint8_t>{9, 9, 9, 9};
  };
  // The callback itself clears the pixels. Capturing img by reference avoids an ownership cycle,
  // since the image stores this function.
  img->Dropped = [&] {
    dropped++;
    img->Pix.clear();
  };
  EXPECT_EQ(img->Pixels()[0], 1);
  img->Uploaded();
  EXPECT_EQ(dropped, 1);
  EXPECT_TRUE(img->Pix.empty());
  EXPECT_EQ(img->Pixels()[0], 9);
  EXPECT_EQ(restored, 1);
  // With neither callback set, both calls must still work, as invoking an empty std::function
  // would throw.
  auto bare = NewImageRGBA(0, 0, {});
  EXPECT_TRUE(bare->Pixels().empty());
  bare->Uploaded();
}

}  // namespace
}  // namespace orvo::scene
