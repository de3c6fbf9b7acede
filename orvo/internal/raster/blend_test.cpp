#include "orvo/internal/raster/blend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>

namespace orvo::raster::detail {
namespace {

TEST(Channel, To8RoundsHalfStepsUp) {
  struct Case {
    float v;
    int want;
  };
  // Just below and above half steps (a thousandth of a step away), and on
  // them: k + 0.5 steps rounds up to k + 1.
  auto step = [](float steps) { return steps / 255; };
  const Case cases[] = {
      {0, 0},
      {-1, 0},
      {NAN, 0},
      {1, 255},
      {2, 255},
      {INFINITY, 255},
      {-INFINITY, 0},
      {step(0.499f), 0},
      {step(0.5f), 1},
      {step(0.501f), 1},
      {step(1.499f), 1},
      {step(1.5f), 2},
      {step(127.499f), 127},
      {step(127.5f), 128},
      {step(127.501f), 128},
      {step(254.499f), 254},
      {step(254.5f), 255},
      {std::nextafter(1.0f, 0.0f), 255},
  };
  for (const Case& c : cases) EXPECT_EQ(to8(c.v), c.want) << c.v;
}

TEST(Channel, Div255IsExactRounding) {
  for (uint32_t t = 0; t <= 255 * 255; t++) {
    ASSERT_EQ(div255(t), static_cast<uint32_t>(std::lround(t / 255.0))) << t;
  }
}

struct BlendCase {
  uint8_t px[4];  // B, G, R, A
  float k;
  color4 c;
  uint8_t want[4];
};

TEST(Blend, SourceOverOnPremultipliedBytes) {
  const BlendCase cases[] = {
      // Nothing at zero coverage or zero alpha.
      {{10, 20, 30, 40}, 0, {1, 1, 1, 1}, {10, 20, 30, 40}},
      {{10, 20, 30, 40}, 1, {0, 0, 0, 0}, {10, 20, 30, 40}},
      {{10, 20, 30, 40}, -1, {1, 1, 1, 1}, {10, 20, 30, 40}},
      // Opaque replaces.
      {{10, 20, 30, 40}, 1, {1, 0.5f, 0, 1}, {0, 128, 255, 255}},
      // Premultiplied extremes: white at alpha 1 over opaque black; a colour
      // channel equal to its alpha.
      {{0, 0, 0, 255}, 0.5f, {1, 1, 1, 1}, {128, 128, 128, 255}},
      {{255, 255, 255, 255}, 1, {0.5f, 0.5f, 0.5f, 0.5f}, {255, 255, 255, 255}},
      {{0, 0, 0, 0}, 1, {0.5f, 0.25f, 0, 0.5f}, {0, 64, 128, 128}},
      // Half coverage of half alpha over transparent: 0.25 x 255 = 63.75 -> 64.
      {{0, 0, 0, 0}, 0.5f, {0, 0, 0.5f, 0.5f}, {64, 0, 0, 64}},
  };
  for (const BlendCase& c : cases) {
    uint8_t px[4] = {c.px[0], c.px[1], c.px[2], c.px[3]};
    blend(px, c.k, c.c);
    for (int i = 0; i < 4; i++) EXPECT_EQ(px[i], c.want[i]) << "channel " << i;
  }
}

// Four pixels blended side by side give the bytes of four blend calls:
// coverages of 0, below 0, not a number, above 1 and in between, over
// transparent, opaque and mixed pixels, in opaque and translucent colours.
TEST(Blend, FourPixelsMatchOneAtATime) {
  const color4 colours[] = {{0, 0, 0, 0.157f}, {0.2f, 0.4f, 0.6f, 1}, {0.1f, 0.05f, 0, 0.3f}};
  const float coverages[] = {0, -0.5f, NAN, 1.5f, 1, 0.002f, 0.0021f, 0.5f, 0.73f, 0.999f};
  constexpr size_t kCoverages = std::size(coverages);
  int blended = 0;
  for (const color4& c : colours) {
    for (int seed = 0; seed < 256; seed++) {
      uint8_t four[16];
      for (int i = 0; i < 16; i++) four[i] = static_cast<uint8_t>((seed * 37 + i * 101) & 255);
      if (seed % 8 == 0) std::fill(four, four + 16, uint8_t{0});
      if (seed % 8 == 1) std::fill(four, four + 16, uint8_t{255});
      uint8_t one[16];
      std::copy(four, four + 16, one);
      const float k[4] = {coverages[static_cast<size_t>(seed) % kCoverages],
                          coverages[static_cast<size_t>(seed / 3) % kCoverages],
                          coverages[static_cast<size_t>(seed / 7 + 2) % kCoverages],
                          static_cast<float>(seed) / 255};
      blendFour(four, k, c);
      for (int i = 0; i < 4; i++) blend(one + 4 * i, k[i], c);
      for (int i = 0; i < 16; i++) {
        ASSERT_EQ(four[i], one[i]) << "seed " << seed << " byte " << i << " coverage " << k[i / 4];
      }
      blended++;
    }
  }
  EXPECT_EQ(blended, 3 * 256);
}

TEST(Blend, SpanMatchesFloatBlendWithinRounding) {
  // The span's integer arithmetic follows the float blend to within one step.
  for (int a = 0; a <= 255; a += 5) {
    for (int d = 0; d <= 255; d += 15) {
      float alpha = static_cast<float>(a) / 255;
      color4 c{alpha * 0.2f, alpha * 0.6f, alpha, alpha};
      uint8_t row[8] = {static_cast<uint8_t>(d), static_cast<uint8_t>(d), static_cast<uint8_t>(d),
                        static_cast<uint8_t>(d), static_cast<uint8_t>(d), static_cast<uint8_t>(d),
                        static_cast<uint8_t>(d), static_cast<uint8_t>(d)};
      uint8_t px[4] = {row[0], row[1], row[2], row[3]};
      blendSpan(row, 0, 2, 1, c);
      blend(px, 1, c);
      for (int i = 0; i < 4; i++) {
        EXPECT_NEAR(row[i], px[i], 1) << a << " " << d;
        EXPECT_EQ(row[i], row[4 + i]);
      }
    }
  }
}

TEST(Blend, SpanEdgeValues) {
  // An opaque colour replaces every pixel of the span and nothing outside it.
  uint8_t row[4 * 5] = {};
  for (uint8_t& b : row) b = 9;
  blendSpan(row, 1, 4, 1, {1, 0, 0, 1});
  const uint8_t opaque[4] = {0, 0, 255, 255};
  for (int x = 0; x < 5; x++) {
    for (int i = 0; i < 4; i++) {
      EXPECT_EQ(row[x * 4 + i], (x >= 1 && x < 4) ? opaque[i] : 9) << x;
    }
  }
  // Alpha 128 over 255: div255(255 x 127) = 127, plus the source byte.
  uint8_t white[4] = {255, 255, 255, 255};
  float a = 128.0f / 255;
  blendSpan(white, 0, 1, 1, {0, 0, a, a});
  EXPECT_EQ(white[0], 127 + 128);
  EXPECT_EQ(white[1], 127);
  EXPECT_EQ(white[3], 255);
  // Empty spans and invisible colours change nothing.
  uint8_t px[4] = {1, 2, 3, 4};
  blendSpan(px, 0, 0, 1, {1, 1, 1, 1});
  blendSpan(px, 0, 1, 0, {1, 1, 1, 1});
  blendSpan(px, 0, 1, 1, {1, 1, 1, 0});
  EXPECT_EQ(px[0], 1);
  EXPECT_EQ(px[3], 4);
  // Coverage times alpha at 1 is stored as an opaque replacement.
  uint8_t over[4] = {50, 50, 50, 50};
  blendSpan(over, 0, 1, 2, {0.5f, 0.5f, 0.5f, 0.5f});
  EXPECT_EQ(over[3], 255);
  EXPECT_EQ(over[0], 255);
}

TEST(Blend, FilledComposesUnderPartialClip) {
  // At full clip coverage: fill, then border over it.
  uint8_t a[4] = {0, 0, 0, 0};
  blendFilled(a, 1, 0.5f, 1, {1, 0, 0, 1}, {0, 0, 1, 1});
  EXPECT_EQ(a[2], 128);  // red: 1 x (1 - 0.5)
  EXPECT_EQ(a[0], 128);  // blue: the border
  EXPECT_EQ(a[3], 255);
  // Under a half clip the composed colour is blended once at half.
  uint8_t b[4] = {0, 0, 0, 0};
  blendFilled(b, 1, 0.5f, 0.5f, {1, 0, 0, 1}, {0, 0, 1, 1});
  EXPECT_EQ(b[2], 64);
  EXPECT_EQ(b[0], 64);
  EXPECT_EQ(b[3], 128);
}

TEST(Blend, SubpixelUsesOneCoveragePerChannel) {
  uint8_t px[4] = {255, 255, 255, 255};
  blendSubpixel(px, 1, {0, 0, 0}, 1, 0.5f, 0);
  EXPECT_EQ(px[2], 0);    // red fully covered by black
  EXPECT_EQ(px[1], 128);  // green half
  EXPECT_EQ(px[0], 255);  // blue untouched
  EXPECT_EQ(px[3], 255);
  uint8_t clear[4] = {0, 0, 0, 0};
  blendSubpixel(clear, 1, {1, 1, 1}, 1, 1, 0.5f);
  EXPECT_EQ(clear[3], 213);  // (1 + 1 + 0.5) / 3 x 255 = 212.5 -> 213
}

}  // namespace
}  // namespace orvo::raster::detail
