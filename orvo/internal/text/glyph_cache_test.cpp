/*
 * Checks how glyph requests are turned into cache keys, pen positions and atlas cells. The first
 * two tests call the placement and code functions directly; the rest send requests through a fresh
 * TestSystem and read the test engine's glyphCalls, which tells a cached answer from a new
 * rasterisation. That counter runs on through a test, so adding or reordering requests shifts the
 * later expected counts.
 */
#include "orvo/internal/text/glyph_cache.h"

#include <gtest/gtest.h>

#include <cmath>

#include "orvo/internal/scene/atlas.h"
#include "orvo/internal/text/font.h"
#include "orvo/internal/text/test_support.h"

namespace orvo::text {
namespace {

// The test engine's glyph 23 is 5 x 5 pixels at scale 1.
constexpr uint32_t kBox = 23;

// The rule goes into the options before the system is built, since the system is constructed from
// them.
TestSystem withSteps(int n, bool round) {
  testengine::Options options;
  options.steps = placement{.n = n, .round = round};
  return TestSystem(options);
}

// The fraction of x is scaled by n, then truncated or rounded. With 3 steps, 10.5 gives 1.5 and so
// step 1; with 4 rounded steps, 10.9 gives 3.6, rounds to 4, and becomes step 0 with a carry of 1.
// The fraction is taken from the pixel below, so -0.2 counts as 0.8 past -1 and takes step 2.
TEST(GlyphPlacement, StepsAndCarry) {
  struct Case {
    placement rule;
    float x;
    int step;
    float carry;
  };
  // The last four: a position that is no finite number takes the first step.
  const Case cases[] = {
      {{3, false}, 10.2f, 0, 0},    {{3, false}, 11.2f, 0, 0},    {{3, false}, 10.5f, 1, 0},
      {{3, false}, 10.99f, 2, 0},   {{1, true}, 10.6f, 0, 1},     {{1, true}, 10.4f, 0, 0},
      {{4, true}, 10.9f, 0, 1},     {{4, true}, 10.6f, 2, 0},     {{0, false}, 10.7f, 0, 0},
      {{3, false}, -0.2f, 2, 0},    {{3, false}, NAN, 0, 0},      {{4, true}, NAN, 0, 0},
      {{3, false}, INFINITY, 0, 0}, {{4, true}, -INFINITY, 0, 0},
  };
  for (const Case& c : cases) {
    detail::placed got = detail::placeOn(c.rule, c.x);
    EXPECT_EQ(got.step, c.step) << c.x << " n=" << c.rule.n;
    EXPECT_EQ(got.carry, c.carry) << c.x << " n=" << c.rule.n;
    // Holds for the rule with n = 0 too, so step / n stays defined.
    EXPECT_GE(got.n, 1);
  }
}

// 1.5 x 16 is 24; a width of 200 would be 3200 and stops at 2048, which is 128 pixels. A blur of
// 100 would be 1601 and stops at 1025, which is 64 pixels. Width 0 and blur 0 still code as 1,
// because 0 in a glyph key means no stroke or no shadow.
TEST(GlyphPlacement, Codes) {
  EXPECT_EQ(detail::scaleCode(1), 256u);
  EXPECT_EQ(detail::scaleCode(2.5f), 640u);
  EXPECT_EQ(detail::scaleCode(-1), 0u);
  EXPECT_EQ(detail::strokeCode(0), 1);
  EXPECT_EQ(detail::strokeCode(200), 2048);
  EXPECT_EQ(detail::strokeCode(1.5f), 24);
  EXPECT_EQ(detail::shadowCode(0), 1);
  EXPECT_EQ(detail::shadowCode(100), 1025);
  // Not a number codes as none, infinities as the ends.
  EXPECT_EQ(detail::strokeCode(NAN), 1);
  EXPECT_EQ(detail::strokeCode(INFINITY), 2048);
  EXPECT_EQ(detail::strokeCode(-INFINITY), 1);
  EXPECT_EQ(detail::shadowCode(NAN), 1);
  EXPECT_EQ(detail::shadowCode(INFINITY), 1025);
  EXPECT_EQ(detail::shadowCode(-INFINITY), 1);
}

// Pens 10.2 and 11.2 share the fraction 0.2 and thus step 0, so the second request is answered
// from the cache; 10.5 is step 1 and needs an image of its own.
TEST(GlyphCache, SubpixelStepsShareOneImage) {
  TestSystem t = withSteps(3, false);
  Font font{.Size = 13};
  GlyphImage a = t.system->Glyph(&font, kBox, 1, 10.2f, 0, false);
  GlyphImage b = t.system->Glyph(&font, kBox, 1, 11.2f, 0, false);
  ASSERT_TRUE(a.OK);
  EXPECT_EQ(a, b);
  EXPECT_EQ(t.engine->glyphCalls, 1);
  GlyphImage c = t.system->Glyph(&font, kBox, 1, 10.5f, 0, false);
  EXPECT_EQ(t.engine->glyphCalls, 2);
  // Step 1 of 3 reaches the engine as an offset of a third of a pixel, and Origin below reports
  // the same snapped position.
  EXPECT_FLOAT_EQ(t.engine->glyphOffsets.back(), 1.0f / 3);
  EXPECT_NE(c, a);
  EXPECT_FLOAT_EQ(t.system->Origin(&font, 1, 10.5f, false), 10 + 1.0f / 3);
}

// With one rounding step, 10.6 is step 0 of pixel 11. It reuses the atlas cell of pen 10, and the
// carry shows up only in Left, so the cached entry must not be changed by it.
TEST(GlyphCache, RoundingCarriesIntoTheNextPixel) {
  TestSystem t = withSteps(1, true);
  Font font{.Size = 13};
  GlyphImage whole = t.system->Glyph(&font, kBox, 1, 10, 0, false);
  GlyphImage carried = t.system->Glyph(&font, kBox, 1, 10.6f, 0, false);
  EXPECT_EQ(t.engine->glyphCalls, 1);
  EXPECT_EQ(carried.Left, whole.Left + 1);
  EXPECT_EQ(carried.X, whole.X);
  EXPECT_EQ(t.system->Origin(&font, 1, 10.6f, false), 11);
  // Without a font there is no placement rule to apply, so the pen comes back unrounded.
  EXPECT_EQ(t.system->Origin(nullptr, 1, 10.6f, false), 10.6f);
  EXPECT_FALSE(t.system->Glyph(nullptr, kBox, 1, 0, 0, false).OK);
}

TEST(GlyphCache, PlacesPixelsInTheMaskAtlas) {
  TestSystem t;
  Font font{.Size = 13, .thin = true};
  GlyphImage image = t.system->Glyph(&font, kBox, 1, 0, 0, false);
  ASSERT_TRUE(image.OK);
  EXPECT_EQ(image.W, 5);
  EXPECT_EQ(image.H, 5);
  EXPECT_EQ(image.Top, -5);
  EXPECT_TRUE(image.Thin);
  EXPECT_FALSE(image.Colored);
  // Row 1, column 2 of a bitmap 5 wide is byte 7, so the expected value is 23 + 21 = 44. A pixel
  // off both the first row and the first column also catches a wrong stride.
  const scene::Atlas& atlas = *t.system->MaskAtlas;
  // Byte i of the test engine's bitmap is id + 3 i.
  EXPECT_EQ(atlas.Pix[static_cast<size_t>(image.Y + 1) * atlas.W + image.X + 2],
            static_cast<uint8_t>(kBox + 3 * 7));
}

// Shades 7 and 3 end up as one key for this font, while 5 and 4 each keep their own, which makes
// three images. The colour font neither thickens nor is smoothed, so 4 and 0 both become 0 and add
// only one more.
TEST(GlyphCache, ShadesNormalisePerFont) {
  TestSystem t;
  Font smoothed{.Size = 13, .shaded = true, .thickens = true};
  t.system->Glyph(&smoothed, kBox, 1, 0, 7, false);
  t.system->Glyph(&smoothed, kBox, 1, 0, 3, false);
  EXPECT_EQ(t.engine->glyphCalls, 1);
  t.system->Glyph(&smoothed, kBox, 1, 0, 5, false);
  t.system->Glyph(&smoothed, kBox, 1, 0, 4, false);
  EXPECT_EQ(t.engine->glyphCalls, 3);

  Font colored{.Size = 13, .color = true};
  t.system->Glyph(&colored, kBox, 1, 0, 4, false);
  t.system->Glyph(&colored, kBox, 1, 0, 0, false);
  EXPECT_EQ(t.engine->glyphCalls, 4);
}

// A failed result is cached like an image: four requests on two keys reach the engine twice. At
// scale 500 the box would be 2500 pixels wide.
TEST(GlyphCache, NegativeEntriesAreNotRasterisedAgain) {
  TestSystem t;
  Font font{.Size = 13};
  EXPECT_FALSE(t.system->Glyph(&font, U' ', 1, 0, 0, false).OK);
  EXPECT_FALSE(t.system->Glyph(&font, U' ', 1, 0, 0, false).OK);
  // Wider than 2048 pixels.
  EXPECT_FALSE(t.system->Glyph(&font, kBox, 500, 0, 0, false).OK);
  EXPECT_FALSE(t.system->Glyph(&font, kBox, 500, 0, 0, false).OK);
  EXPECT_EQ(t.engine->glyphCalls, 2);
  // Neither failure is a lack of atlas room, so the system must not report itself full.
  EXPECT_FALSE(t.system->Full());
}

TEST(GlyphCache, FirstColourGlyphSizesTheColourAtlas) {
  TestSystem t;
  Font colored{.Size = 13, .color = true};
  ASSERT_EQ(t.system->ColorAtlas->W, 1);
  GlyphImage image = t.system->Glyph(&colored, kBox, 8, 0, 0, false);  // 40 x 40
  ASSERT_TRUE(image.OK);
  EXPECT_TRUE(image.Colored);
  EXPECT_EQ(image.W, 40);
  EXPECT_EQ(t.system->ColorAtlas->W, 64);
  EXPECT_EQ(t.system->ColorAtlas->H, 64);
}

// The first small glyph matters: it writes to the mask atlas, which fixes its size before the
// large one asks for room.
TEST(GlyphCache, RefusedGlyphWaitsForTheNextPaint) {
  TestSystem t;
  Font font{.Size = 13};
  ASSERT_TRUE(t.system->Glyph(&font, kBox, 1, 0, 0, false).OK);
  // 300 x 300 does not fit the 256 x 256 mask atlas, which no longer grows
  // by itself once written to.
  EXPECT_FALSE(t.system->Glyph(&font, kBox, 60, 0, 0, false).OK);
  EXPECT_TRUE(t.system->Full());
  // The demand is recorded with one extra pixel in each direction, 301 for a side of 300. The
  // repeated request below does not reach the engine again within the same frame.
  EXPECT_EQ(t.data().want[0], 301 * 301);
  EXPECT_EQ(t.data().wantSize[0], std::make_pair(301, 301));
  EXPECT_FALSE(t.system->Glyph(&font, kBox, 60, 0, 0, false).OK);
  EXPECT_EQ(t.engine->glyphCalls, 2);

  // A new frame clears the full state and lets the refused glyph be tried again, hence the third
  // engine call. The atlas is still too small here, so the retry fails as well.
  t.system->BeginFrame();
  EXPECT_FALSE(t.system->Full());
  EXPECT_FALSE(t.system->Glyph(&font, kBox, 60, 0, 0, false).OK);
  EXPECT_EQ(t.engine->glyphCalls, 3);
}

TEST(GlyphCache, BaselineAndTextParamsComeFromTheEngine) {
  TestSystem t;
  EXPECT_EQ(t.system->Baseline(10.6f), 11);
  t.system->TextParams();
  EXPECT_FALSE(t.data().subpixel);
}

}  // namespace
}  // namespace orvo::text
