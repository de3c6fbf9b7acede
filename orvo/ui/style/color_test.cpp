/*
 * Pins the exact bytes that parsing, scaling, mixing and compositing produce, and the point where
 * a result gains or loses its extension. Equality covers the extension too, so a match with a
 * plain RGBA value also shows that no extension was left behind. The tests share no values and can
 * run in any order.
 */
#include "orvo/ui/style/color.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace orvo::ui {
namespace {

TEST(Color, ParsesHexForms) {
  struct Case {
    std::string text;
    Color want;
  };
  // Short forms double each digit: a becomes 0xaa, or 170, and the fourth digit of #abcd is alpha
  // 0xdd, or 221.
  const Case cases[] = {
      {"#fff", RGBA(255, 255, 255, 255)},      {"fff", RGBA(255, 255, 255, 255)},
      {"  #FFF \t", RGBA(255, 255, 255, 255)}, {"#1e40af", RGBA(30, 64, 175, 255)},
      {"#00000080", RGBA(0, 0, 0, 128)},       {"#abcd", RGBA(170, 187, 204, 221)},
  };
  for (const Case& c : cases) {
    base::Result<Color> got = parseHex(c.text);
    ASSERT_TRUE(got.has_value()) << c.text;
    EXPECT_EQ(*got, c.want) << c.text;
    EXPECT_FALSE(got->hasWide());
  }
}

TEST(Color, RejectsBadHexQuotingTheInputAsPassed) {
  // The last entry has spaces around it that parsing trims, yet the message must still show them.
  const char* cases[] = {"",           "#",    "#12",  "#12345", "#1234567",
                         "#123456789", "#12g", "12 3", " #12 "};
  for (const char* text : cases) {
    base::Result<Color> got = parseHex(text);
    ASSERT_FALSE(got.has_value()) << text;
    EXPECT_EQ(got.error().Message(), "ui: invalid color \"" + std::string(text) + "\"");
  }
  // The quote and the newline must come back escaped, which the plain concatenation in the loop
  // does not cover.
  EXPECT_EQ(parseHex("\"x\n").error().Message(), "ui: invalid color \"\\\"x\\n\"");
}

TEST(ColorDeathTest, HexStopsOnInvalidText) {
  // The call runs in a child process, and the pattern is matched against what that process writes
  // to stderr.
  EXPECT_DEATH(Hex("#12g"), "ui: invalid color \"#12g\"");
}

TEST(Color, AlphaScalesAndClamps) {
  EXPECT_EQ(RGBA(10, 20, 30, 200).Alpha(0), RGBA(10, 20, 30, 0));
  EXPECT_EQ(RGBA(10, 20, 30, 200).Alpha(2), RGBA(10, 20, 30, 255));
  // 255 * 0.5 is 127.5, which rounds half up to 128.
  EXPECT_EQ(RGBA(10, 20, 30, 255).Alpha(0.5f), RGBA(10, 20, 30, 128));
  EXPECT_EQ(RGBA(10, 20, 30, 255).Alpha(-1), RGBA(10, 20, 30, 0));
}

TEST(Color, MixInterpolatesPerChannelAndClampsT) {
  Color white = RGBA(255, 255, 255, 255);
  Color black = RGBA(0, 0, 0, 100);
  // The colour channels are 255 * 0.45 = 114.75, so 115; alpha adds 100 * 0.55 to that, giving
  // 169.75, so 170.
  EXPECT_EQ(white.Mix(black, 0.55f), RGBA(115, 115, 115, 170));
  EXPECT_EQ(white.Mix(black, 0), white);
  EXPECT_EQ(white.Mix(black, -3), white);
  EXPECT_EQ(white.Mix(black, 1), black);
  EXPECT_EQ(white.Mix(black, 7), black);
}

TEST(Color, OverCompositesWithTheBackgroundsAlpha) {
  Color background = RGBA(0, 0, 255, 200);
  EXPECT_EQ(RGBA(255, 0, 0, 255).Over(background), RGBA(255, 0, 0, 200));
  EXPECT_EQ(RGBA(255, 0, 0, 0).Over(background), background);
  // t is 127/255, which leaves red at 255 * 128/255 = 128.
  EXPECT_EQ(RGBA(255, 0, 0, 128).Over(RGBA(0, 0, 0, 255)), RGBA(128, 0, 0, 255));
}

TEST(Color, MixOklabWeighsByAlpha) {
  Color clear{};
  EXPECT_EQ(clear.MixOklab(clear, 0.5f), Color{});
  // With both alphas at 0 the hidden components are dropped, so the result equals the zero colour.
  EXPECT_EQ(RGBA(9, 9, 9, 0).MixOklab(RGBA(200, 0, 0, 0), 0.3f), Color{});
  Color red = RGBA(200, 30, 40, 255);
  Color invisibleBlue = RGBA(0, 0, 255, 0);
  // The transparent end lends no colour: only alpha moves until t reaches 1.
  EXPECT_EQ(red.MixOklab(invisibleBlue, 0.25f), RGBA(200, 30, 40, 191));
  // Alpha is 255 * 0.25 = 63.75, so 64, while the blue end's share stays 0.
  EXPECT_EQ(red.MixOklab(invisibleBlue, 0.75f), RGBA(200, 30, 40, 64));
  EXPECT_EQ(red.MixOklab(invisibleBlue, 1), Color{});
  Color mid = RGBA(255, 255, 255, 255).MixOklab(RGBA(0, 0, 0, 255), 0.5f);
  // Oklab lightness 0.5 is 0.125 in linear light, darker than sRGB's 128.
  EXPECT_EQ(mid, RGBA(99, 99, 99, 255));
}

TEST(Color, WideExtensionOutsideSRGB) {
  // 1.001 and -0.001 are both within the slack of 1/512, about 0.00195, so they clamp to 255 and
  // 0.
  Color plain = fromWide(0.5, 1.001, -0.001);
  EXPECT_EQ(plain, RGBA(128, 255, 0, 255));
  Color wide = fromWide(1.2, 0.2, -0.1);
  ASSERT_TRUE(wide.hasWide());
  // The products with 8192 are 9830.4, 1638.4 and -819.2, each rounded to the nearest unit.
  EXPECT_EQ(wide.wide, (wideRGB{9830, 1638, -819}));
  EXPECT_EQ(wide.A, 255);
  std::array<double, 3> ext = wide.extended();
  EXPECT_NEAR(ext[0], 1.2, 1.0 / 8192);
  EXPECT_EQ(wide.SRGB().wide, wideRGB{});
  EXPECT_EQ(wide.SRGB().R, wide.R);
  // The fallback stays a red: mapping keeps hue while reducing chroma.
  EXPECT_GT(wide.R, wide.G);
  EXPECT_GT(wide.R, wide.B);
  // A mix with a wide colour travels through the extended components.
  // Halfway to (0, 0, 0.2) lands inside sRGB: (0.6, 0.1, 0.05), plain again.
  Color half = wide.Mix(RGBA(0, 0, 51, 0), 0.5f);
  // Green is 25 and not 26 because the stored 1638 / 8192 is slightly below 0.2, so half of it is
  // about 25.49 in bytes.
  EXPECT_EQ(half, RGBA(153, 25, 13, 128));
  // Still outside halfway to white: (1.1, 0.6, 0.45) keeps an extension.
  EXPECT_TRUE(wide.Mix(RGBA(255, 255, 255, 255), 0.5f).hasWide());
  // 9 * 8192 is 73728, too large for int16_t, so the units saturate at both ends.
  EXPECT_EQ(fromWide(9, -9, 0).wide, (wideRGB{32767, -32767, 0}));
  // Components that are not numbers give opaque black, not a garbage extension.
  EXPECT_EQ(fromWide(std::nan(""), 0.5, 0), RGBA(0, 0, 0, 255));
  EXPECT_EQ(fromWide(0, std::numeric_limits<double>::infinity(), 0), RGBA(0, 0, 0, 255));
}

TEST(Color, GrayAndSceneColour) {
  // Alpha 0 does not darken the level.
  EXPECT_EQ(RGBA(255, 255, 255, 0).gray(), 255);
  EXPECT_EQ(RGBA(0, 0, 0, 255).gray(), 0);
  EXPECT_EQ(RGBA(255, 0, 0, 255).gray(), 54);   // 54.213
  EXPECT_EQ(RGBA(0, 255, 0, 255).gray(), 182);  // 182.376
  EXPECT_EQ(RGBA(1, 2, 3, 4).scene(), (scene::Color{1, 2, 3, 4}));
}

}  // namespace
}  // namespace orvo::ui
