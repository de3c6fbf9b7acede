/*
 * Checks the stroke and blur filters in two ways. Straightforward reference versions of both are
 * compared byte for byte with the real filters on pseudo-random bitmaps, and small hand-made
 * bitmaps pin exact rows, margins and offsets. The references share coverageOf with the filters,
 * so an error there would not show in those comparisons; the tests on colour, per-channel and
 * short bitmaps cover it instead.
 */
#include "orvo/internal/text/glyphs/glyph_filters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace orvo::text {
namespace {

// A w x h grey bitmap with a solid block of `side` pixels `inset` in from the
// top left.
bitmap block(int w, int h, int inset, int side) {
  // Left and top are not 0, so a test can see them move out by the growth: growth 3 gives 0 and
  // -10.
  bitmap b{.left = 3, .top = -7, .w = w, .h = h};
  b.pix.assign(static_cast<size_t>(w * h), 0);
  for (int y = inset; y < inset + side; y++) {
    for (int x = inset; x < inset + side; x++) b.pix[static_cast<size_t>(y * w + x)] = 255;
  }
  return b;
}

// Copies out row y, which must lie in [0, h) since nothing checks it.
std::vector<uint8_t> row(const bitmap& b, int y) {
  auto at = b.pix.begin() + static_cast<ptrdiff_t>(y) * b.w;
  return {at, at + b.w};
}

// The outline as the plain walk computes it: every pixel visits its
// neighbours nearest first until both measures are 1. The filter must give
// exactly these bytes, however it gets there.
bitmap referenceStroke(const bitmap& b, float r) {
  std::vector<float> cov = detail::coverageOf(b);
  // The same margin as strokeGrowth: r = 1.5 gives 3.
  int ext = static_cast<int>(std::ceil(static_cast<double>(r))) + 1;
  struct offset {
    int dx, dy, q;
    float d;
  };
  // Trying each squared distance q in turn yields the offsets sorted by distance without a sort; 2
  // x ext x ext is the corner's. Offsets at r + 1 or beyond are then dropped, because r + c - d
  // cannot exceed 0 there. The offset (0, 0) stays for any r above -1, so the list does not run
  // empty.
  std::vector<offset> near;
  for (int q = 0; q <= 2 * ext * ext; q++) {
    for (int dy = -ext; dy <= ext; dy++) {
      for (int dx = -ext; dx <= ext; dx++) {
        if (dx * dx + dy * dy == q) near.push_back({dx, dy, q, std::sqrt(static_cast<float>(q))});
      }
    }
  }
  while (near.back().d >= r + 1) near.pop_back();
  bitmap out{.left = b.left - ext, .top = b.top - ext, .w = b.w + 2 * ext, .h = b.h + 2 * ext};
  out.pix.assign(static_cast<size_t>(out.w * out.h), 0);
  for (int y = 0; y < out.h; y++) {
    for (int x = 0; x < out.w; x++) {
      float outer = 0;
      float inner = 0;
      for (const offset& n : near) {
        int px = x - ext + n.dx;
        int py = y - ext + n.dy;
        // Beyond the bitmap counts as empty, so a glyph that fills its bitmap still has an edge to
        // stroke.
        float c = px >= 0 && px < b.w && py >= 0 && py < b.h
                      ? cov[static_cast<size_t>(py * b.w + px)]
                      : 0;
        // outer measures how near the pixel is to ink, inner how near it is to emptiness; a partly
        // covered neighbour counts for both, by c and by 1 - c.
        if (c > 0) outer = std::max(outer, std::min(1.0f, r + c - n.d));
        if (c < 1) inner = std::max(inner, std::min(1.0f, r + 1 - c - n.d));
        // Later offsets are no nearer and both measures are capped at 1, so stopping here cannot
        // change the result.
        if (outer == 1 && inner == 1) break;
      }
      // Only pixels close to both ink and emptiness stay above 0. Deep inside solid ink outer is 1
      // and inner 0, which gives 0. Negative sums are skipped, as converting them to a byte would
      // be undefined.
      float v = outer + inner - 1;
      if (v > 0) out.pix[static_cast<size_t>(y * out.w + x)] = static_cast<uint8_t>(255 * v + 0.5f);
    }
  }
  return out;
}

// The fixed seed gives the same bitmaps on every run, so a failing round can be repeated.
// Initialisers in braces are evaluated left to right, which keeps the order of the draws fixed
// too.
TEST(StrokeBitmap, SameBytesAsThePlainWalk) {
  std::mt19937 random(7);
  auto below = [&](int n) { return static_cast<int>(random() % static_cast<uint32_t>(n)); };
  for (int round = 0; round < 40; round++) {
    bitmap b{.left = below(9) - 4, .top = -below(20), .w = 1 + below(24), .h = 1 + below(24)};
    b.pix.resize(static_cast<size_t>(b.w * b.h));
    // Noise, solid blobs with soft edges, or sparse dots.
    int kind = round % 3;
    for (size_t i = 0; i < b.pix.size(); i++) {
      int v = below(256);
      // Half the pixels become solid, a quarter empty, and a quarter keep a value from 64 to 127.
      // The sparse kind below keeps only draws of 240 or more, one in sixteen.
      if (kind == 1) v = v < 64 ? 0 : v < 128 ? v : 255;
      if (kind == 2) v = v < 240 ? 0 : v;
      b.pix[i] = static_cast<uint8_t>(v);
    }
    for (float r : {1.0f / 32, 0.5f, 1.0f, 1.5f, 2.3f, 4.75f, 9.0f, 17.3f}) {
      bitmap want = referenceStroke(b, r);
      bitmap got = strokeBitmap(b, r);
      ASSERT_EQ(got.w, want.w);
      ASSERT_EQ(got.left, want.left);
      ASSERT_EQ(got.top, want.top);
      // There is no tolerance: a faster filter that rounds differently in a single pixel fails
      // here.
      ASSERT_EQ(got.pix, want.pix) << "round " << round << " r " << r << " " << b.w << "x" << b.h;
    }
  }
}

// Radius 2 grows the block by 3 on each side: 10 + 6 = 16 wide, left 3 - 3 = 0, top -7 - 3 = -10.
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
  // Radius 1.5 also grows by 3. Two pixels outside the edge, outer is 1.5 + 1 - 2 = 0.5 and inner
  // is 1, and 255 x 0.5 + 0.5 truncates to 128.
  EXPECT_EQ(row(soft, 8),
            (std::vector<uint8_t>{0, 128, 255, 255, 128, 0, 0, 0, 0, 0, 0, 128, 255, 255, 128, 0}));
}

// ceil(1/32) + 1 is 2 pixels a side. Next to the edge the band is 1/32, and 255/32 + 0.5 truncates
// to 8.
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
  // Pixel 7 is the block's top left corner, given partial coverage so that the three layouts are
  // compared on more than 0 and 255.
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
    // The strongest channel moves from pixel to pixel with half its value beside it, so reading
    // one fixed channel or averaging would not match the grey result.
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

// The blur as the plain separable convolution computes it, every tap that
// falls inside the line included.
bitmap referenceBlur(const bitmap& b, float sigma) {
  std::vector<float> cov = detail::coverageOf(b);
  // sigma must be above 0 here, as it is divided by below. The product is taken in float before
  // widening, as in blurGrowth, so both round up to the same margin.
  int a = static_cast<int>(std::ceil(static_cast<double>(3.0f * sigma))) + 1;
  int w = b.w + 2 * a;
  int h = b.h + 2 * a;
  std::vector<float> image(static_cast<size_t>(w * h));
  for (int y = 0; y < b.h; y++) {
    for (int x = 0; x < b.w; x++)
      image[static_cast<size_t>((y + a) * w + x + a)] = cov[static_cast<size_t>(y * b.w + x)];
  }
  std::vector<float> k(static_cast<size_t>(2 * a + 1));
  float total = 0;
  for (int i = 0; i <= 2 * a; i++) {
    // Computed in double, narrowed to float and summed in the same order as in blurBitmap; float
    // sums depend on order, and the bytes must match exactly.
    k[static_cast<size_t>(i)] = static_cast<float>(std::exp(
        -static_cast<double>((i - a) * (i - a)) / (2.0 * static_cast<double>(sigma) * sigma)));
    total += k[static_cast<size_t>(i)];
  }
  // With weights that sum to about 1, the inside of a large solid area keeps its coverage.
  for (float& v : k) v /= total;
  std::vector<float> rows(image.size());
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++) {
      float sum = 0;
      for (int i = 0; i <= 2 * a; i++) {
        int at = x + i - a;
        // Taps past the line are dropped without reweighting the rest, so they count as empty.
        if (at >= 0 && at < w)
          sum += k[static_cast<size_t>(i)] * image[static_cast<size_t>(y * w + at)];
      }
      rows[static_cast<size_t>(y * w + x)] = sum;
    }
  }
  // The second pass reads only rows, so it can write its result over image.
  bitmap out{.left = b.left - a, .top = b.top - a, .w = w, .h = h};
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++) {
      float sum = 0;
      for (int i = 0; i <= 2 * a; i++) {
        int at = y + i - a;
        if (at >= 0 && at < h)
          sum += k[static_cast<size_t>(i)] * rows[static_cast<size_t>(at * w + x)];
      }
      image[static_cast<size_t>(y * w + x)] = sum;
    }
  }
  for (float v : image)
    out.pix.push_back(static_cast<uint8_t>(255.0f * std::clamp(v, 0.0f, 1.0f) + 0.5f));
  return out;
}

TEST(BlurBitmap, SameBytesAsThePlainConvolution) {
  std::mt19937 random(11);
  for (int round = 0; round < 12; round++) {
    bitmap b{.w = 1 + static_cast<int>(random() % 20), .h = 1 + static_cast<int>(random() % 20)};
    for (int i = 0; i < b.w * b.h; i++) b.pix.push_back(static_cast<uint8_t>(random()));
    // At sigma 9.5 the margin is 29 + 1 = 30 and the kernel has 61 taps, more than the longest
    // bitmap side of 20, so the range that convolve skips is tested at both ends at once.
    for (float sigma : {0.3f, 1.0f, 2.7f, 9.5f}) {
      bitmap want = referenceBlur(b, sigma);
      bitmap got = blurBitmap(b, sigma);
      ASSERT_EQ(got.w, want.w);
      ASSERT_EQ(got.pix, want.pix) << "round " << round << " sigma " << sigma;
    }
  }
}

// Radii of 0 and below have growth 0 and bypass the kernel. Dividing by 255 and rounding back
// returns each byte, such as 17, unchanged.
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
  // Each pixel is compared with its place after a quarter turn, which fails if the row pass and
  // the column pass weigh differently.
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

// One bitmap is a byte short of its 16; the other has enough bytes for a grey 2 x 2 but not for
// four bytes a pixel. Both must be refused rather than read past their end.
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
