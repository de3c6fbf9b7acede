/*
 * Checks the double-precision colour maths in three ways: conversions must undo their inverses,
 * fixed colours must give known numbers, and Map must stay in range for extreme input. The mapping
 * tests that need a real colour start from linear RGB, pass through Oklab to Oklch with the helper
 * below, and hand the result to Map. The last test covers the 32-bit pixel form on its own.
 */
#include "orvo/internal/gamut/gamut.h"

#include <gtest/gtest.h>

#include <cmath>

#include "orvo/internal/gamut/pixel.h"

namespace orvo::gamut {
namespace {

Triple oklchOfLinearSRGB(double r, double g, double b) {
  Triple lab = Oklab(r, g, b);
  return Oklch(lab[0], lab[1], lab[2]);
}

TEST(Gamut, TransferFunctionIsOddAndInvertible) {
  EXPECT_EQ(Decode(-0.5), -Decode(0.5));
  EXPECT_EQ(Encode(-0.5), -Encode(0.5));
  // 0.04045 is the last input on the linear segment, so a plain quotient is expected here, not a
  // power.
  EXPECT_DOUBLE_EQ(Decode(0.04045), 0.04045 / 12.92);
  EXPECT_NEAR(Decode(1), 1, 1e-12);
  // The sweep crosses both signs, the linear segment and values beyond 1, so each branch of the
  // curve is inverted.
  for (double x = -2; x <= 2; x += 0.01) {
    EXPECT_NEAR(Encode(Decode(x)), x, 1e-12) << x;
  }
}

TEST(Gamut, OklabRoundTripsAndKnownValues) {
  Triple white = Oklab(1, 1, 1);
  EXPECT_NEAR(white[0], 1, 1e-4);
  EXPECT_NEAR(white[1], 0, 1e-4);
  EXPECT_NEAR(white[2], 0, 1e-4);
  // The last triple has components below 0 and above 1, which must survive the round trip
  // unclamped.
  for (const Triple& rgb : {Triple{0.2, 0.5, 0.7}, Triple{1, 0, 0}, Triple{-0.1, 1.2, 0.3}}) {
    Triple lab = Oklab(rgb[0], rgb[1], rgb[2]);
    Triple back = LinearSRGB(lab[0], lab[1], lab[2]);
    for (int i = 0; i < 3; i++) EXPECT_NEAR(back[i], rgb[i], 1e-6);
  }
}

TEST(Gamut, OklchHueIsInDegreesFromZeroTo360) {
  // atan2(-0.1, 0) is -90 degrees, which has to wrap to 270.
  Triple lch = Oklch(0.5, 0, -0.1);
  EXPECT_DOUBLE_EQ(lch[1], 0.1);
  EXPECT_DOUBLE_EQ(lch[2], 270);
  Triple lab = FromOklch(lch[0], lch[1], lch[2]);
  EXPECT_NEAR(lab[1], 0, 1e-12);
  EXPECT_NEAR(lab[2], -0.1, 1e-12);
  EXPECT_DOUBLE_EQ(Oklch(0.5, 0.1, 0)[2], 0);
}

TEST(Gamut, DisplayP3MatricesAreInverses) {
  Triple p3 = LinearSRGBToP3(0.3, 0.6, 0.9);
  Triple back = LinearP3ToSRGB(p3[0], p3[1], p3[2]);
  for (int i = 0; i < 3; i++) EXPECT_NEAR(back[i], (i + 1) * 0.3, 1e-6);
  Triple whiteP3 = LinearSRGBToP3(1, 1, 1);
  for (double v : whiteP3) EXPECT_NEAR(v, 1, 1e-6);
}

TEST(Gamut, MapOfLightnessExtremesAndGrey) {
  EXPECT_EQ(Map(Space::kSRGB, 1.2, 0.3, 40), (Triple{1, 1, 1}));
  EXPECT_EQ(Map(Space::kSRGB, 1, 0.3, 40), (Triple{1, 1, 1}));
  EXPECT_EQ(Map(Space::kDisplayP3, 0, 0.3, 40), (Triple{0, 0, 0}));
  EXPECT_EQ(Map(Space::kSRGB, NAN, 0.3, 40), (Triple{0, 0, 0}));
  // With zero chroma the hue has no effect, so the channels agree. Lightness 0.5 cubed is 0.125
  // linear, hence the bound of 0.1.
  Triple grey = Map(Space::kSRGB, 0.5, 0, 123);
  EXPECT_NEAR(grey[0], grey[1], 1e-9);
  EXPECT_NEAR(grey[1], grey[2], 1e-9);
  EXPECT_GT(grey[0], 0.1);
}

TEST(Gamut, MapKeepsInGamutColours) {
  for (const Triple& rgb : {Triple{0.2, 0.5, 0.7}, Triple{0.9, 0.1, 0.4}, Triple{1, 1, 0.999}}) {
    Triple lch = oklchOfLinearSRGB(rgb[0], rgb[1], rgb[2]);
    Triple mapped = Map(Space::kSRGB, lch[0], lch[1], lch[2]);
    for (int i = 0; i < 3; i++) EXPECT_NEAR(mapped[i], rgb[i], 1e-6);
  }
}

TEST(Gamut, MapBringsWideColoursIntoTheTarget) {
  // Display P3's red lies outside sRGB: P3 keeps it, sRGB reduces its chroma
  // and keeps its hue.
  Triple srgb = LinearP3ToSRGB(1, 0, 0);
  Triple lch = oklchOfLinearSRGB(srgb[0], srgb[1], srgb[2]);
  Triple inP3 = Map(Space::kDisplayP3, lch[0], lch[1], lch[2]);
  EXPECT_NEAR(inP3[0], 1, 1e-5);
  EXPECT_NEAR(inP3[1], 0, 1e-5);
  EXPECT_NEAR(inP3[2], 0, 1e-5);
  Triple inSRGB = Map(Space::kSRGB, lch[0], lch[1], lch[2]);
  Triple mappedLch = oklchOfLinearSRGB(inSRGB[0], inSRGB[1], inSRGB[2]);
  EXPECT_LT(mappedLch[1], lch[1]);
  // Clipping may still shift hue and lightness a little, so these allow 3 degrees and 0.03.
  EXPECT_NEAR(mappedLch[2], lch[2], 3);
  EXPECT_NEAR(mappedLch[0], lch[0], 0.03);
}

TEST(Gamut, MapResultsStayInRange) {
  for (Space space : {Space::kSRGB, Space::kDisplayP3}) {
    for (double l = 0.05; l < 1; l += 0.1) {
      for (double c : {0.05, 0.2, 0.4, 1.0, 5.0, double(INFINITY), double(NAN)}) {
        for (double h = 0; h < 360; h += 30) {
          Triple rgb = Map(space, l, c, h);
          for (double v : rgb) {
            // Both bounds also fail for NaN, so infinite or NaN chroma must still yield real
            // numbers.
            EXPECT_GE(v, 0) << l << " " << c << " " << h;
            EXPECT_LE(v, 1) << l << " " << c << " " << h;
          }
        }
      }
      Triple odd = Map(space, l, 0.3, INFINITY);
      for (double v : odd) EXPECT_TRUE(v >= 0 && v <= 1);
    }
  }
}

// The 32-bit forms used for pixels.
TEST(Gamut, FloatOklabOf8BitMatchesPublishedValues) {
  std::array<float, 3> white = OklabOf8Bit(255, 255, 255);
  EXPECT_NEAR(white[0], 1, 1e-4);
  EXPECT_NEAR(white[1], 0, 1e-4);
  EXPECT_NEAR(white[2], 0, 1e-4);
  std::array<float, 3> red = OklabOf8Bit(255, 0, 0);
  EXPECT_NEAR(red[0], 0.62796, 1e-4);
  EXPECT_NEAR(red[1], 0.22486, 1e-4);
  EXPECT_NEAR(red[2], 0.12585, 1e-4);
  // Exact equality holds because zero stays on the linear segment and its cube root is zero.
  EXPECT_EQ(OklabOf8Bit(0, 0, 0), (std::array<float, 3>{0, 0, 0}));
}

}  // namespace
}  // namespace orvo::gamut
