#include "orvo/internal/text/glyph_filters.h"

#include <gtest/gtest.h>

#include <vector>

namespace orvo::text {
namespace {

// A w x h grey bitmap with a solid block of `side` pixels `inset` in from the
// top left.
bitmap block(int w, int h, int inset, int side) {
  bitmap b{.left = 3, .top = -7, .w = w, .h = h};
  b.pix.assign(static_cast<size_t>(w * h), 0);
  for (int y = inset; y < inset + side; y++) {
    for (int x = inset; x < inset + side; x++) b.pix[static_cast<size_t>(y * w + x)] = 255;
  }
  return b;
}

std::vector<uint8_t> row(const bitmap& b, int y) {
  auto at = b.pix.begin() + static_cast<ptrdiff_t>(y) * b.w;
  return {at, at + b.w};
}

TEST(StrokeBitmap, BandOfTheWidthCentredOnTheEdge) {
  bitmap solid = block(10, 10, 0, 10);
  bitmap hard = strokeBitmap(solid, 2);
  ASSERT_EQ(hard.w, 16);
  ASSERT_EQ(hard.h, 16);
  EXPECT_EQ(hard.left, 0);
  EXPECT_EQ(hard.top, -10);
  // Two pixels on either side of the edge; the inside far from it and the
  // outside far from ink stay empty.
  EXPECT_EQ(row(hard, 8),
            (std::vector<uint8_t>{0, 255, 255, 255, 255, 0, 0, 0, 0, 0, 0, 255, 255, 255, 255, 0}));
  // Half a pixel of the band's edge lands on the pixels beside it.
  bitmap soft = strokeBitmap(solid, 1.5f);
  EXPECT_EQ(row(soft, 8),
            (std::vector<uint8_t>{0, 128, 255, 255, 128, 0, 0, 0, 0, 0, 0, 128, 255, 255, 128, 0}));
}

TEST(StrokeBitmap, ThinnestStrokeStillGrowsByTwoAndLeavesAFaintBand) {
  bitmap thin = strokeBitmap(block(8, 8, 2, 4), 1.0f / 32);
  ASSERT_EQ(thin.w, 12);
  EXPECT_EQ(thin.left, 1);
  EXPECT_EQ(thin.top, -9);
  // 1/32 of a pixel on both sides of the edge.
  EXPECT_EQ(row(thin, 6), (std::vector<uint8_t>{0, 0, 0, 8, 8, 0, 0, 8, 8, 0, 0, 0}));
}

TEST(StrokeBitmap, ColourGlyphsUseAlphaAndPerChannelOnesTheStrongestChannel) {
  bitmap grey = block(6, 6, 1, 3);
  grey.pix[7] = 90;
  bitmap color = grey;
  color.color = true;
  bitmap split = grey;
  split.subpixel = true;
  color.pix.assign(grey.pix.size() * 4, 0);
  split.pix.assign(grey.pix.size() * 4, 0);
  for (size_t i = 0; i < grey.pix.size(); i++) {
    color.pix[4 * i] = 200;  // colour without alpha counts for nothing
    color.pix[4 * i + 3] = grey.pix[i];
    split.pix[4 * i + i % 3] = grey.pix[i];
    split.pix[4 * i + (i + 1) % 3] = grey.pix[i] / 2;
  }
  for (float r : {0.5f, 2.0f}) {
    bitmap want = strokeBitmap(grey, r);
    EXPECT_EQ(strokeBitmap(color, r).pix, want.pix);
    EXPECT_EQ(strokeBitmap(split, r).pix, want.pix);
    EXPECT_FALSE(strokeBitmap(color, r).color);
  }
  EXPECT_EQ(blurBitmap(color, 1).pix, blurBitmap(grey, 1).pix);
  EXPECT_EQ(blurBitmap(split, 1).pix, blurBitmap(grey, 1).pix);
}

TEST(BlurBitmap, ZeroRadiusKeepsTheCoverage) {
  bitmap b = block(5, 4, 1, 2);
  b.pix[0] = 17;
  bitmap same = blurBitmap(b, 0);
  EXPECT_EQ(same.w, 5);
  EXPECT_EQ(same.h, 4);
  EXPECT_EQ(same.left, b.left);
  EXPECT_EQ(same.pix, b.pix);
  EXPECT_EQ(blurBitmap(b, -1).pix, b.pix);
  bitmap color{.w = 1, .h = 1, .pix = {10, 20, 30, 40}, .color = true};
  EXPECT_EQ(blurBitmap(color, 0).pix, std::vector<uint8_t>{40});
}

TEST(BlurBitmap, OneSigmaAddsFourPixelsAndNineWeights) {
  bitmap dot{.left = 2, .top = -1, .w = 1, .h = 1, .pix = {255}};
  bitmap blurred = blurBitmap(dot, 1);
  ASSERT_EQ(blurred.w, 9);
  ASSERT_EQ(blurred.h, 9);
  EXPECT_EQ(blurred.left, -2);
  EXPECT_EQ(blurred.top, -5);
  // The centre weight of nine is 0.39894; squared, times 255.
  EXPECT_EQ(blurred.pix[4 * 9 + 4], 41);
  for (int y = 0; y < 9; y++) {
    for (int x = 0; x < 9; x++) {
      EXPECT_EQ(blurred.pix[static_cast<size_t>(y * 9 + x)],
                blurred.pix[static_cast<size_t>(x * 9 + 8 - y)]);
    }
  }
  // The margin steps with ceil(3 sigma).
  EXPECT_EQ(blurBitmap(dot, 0.66f).w, 7);
  EXPECT_EQ(blurBitmap(dot, 1.01f).w, 11);
}

TEST(GlyphFilters, BitmapsWithoutPixelsGiveNothing) {
  bitmap none;
  bitmap shortPix{.w = 4, .h = 4, .pix = std::vector<uint8_t>(15)};
  bitmap shortColor{.w = 2, .h = 2, .pix = std::vector<uint8_t>(4), .color = true};
  for (const bitmap& b : {none, shortPix, shortColor}) {
    EXPECT_EQ(strokeBitmap(b, 1).w, 0);
    EXPECT_EQ(blurBitmap(b, 1).w, 0);
  }
}

}  // namespace
}  // namespace orvo::text
