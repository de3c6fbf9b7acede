/*
 * Runs stroke and shadow requests the whole way: the test engine's plain glyph, the filter, the
 * mask atlas, and the pixels read back from it. The golden tests use a new system for each case,
 * while the keying and limit tests keep one system and use glyphCalls to see which requests were
 * answered from the cache.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orvo/internal/scene/atlas.h"
#include "orvo/internal/text/font.h"
#include "orvo/internal/text/system.h"
#include "orvo/internal/text/test_support.h"

namespace orvo::text {
namespace {

constexpr uint32_t kFilterBox = 23;  // 5 x 5 pixels a unit of scale from the test engine

// The filter takes half the width as its radius and grows by ceil(radius) + 1: width 1.5 gives
// 0.75 and 2 pixels, width 6 gives 3 and 4 pixels. The plain glyph is 15 pixels square at scale 3.
TEST(FilteredGlyphs, StrokesMatchTheirGoldens) {
  struct Case {
    float width;
    std::string golden;
    int grown;  // pixels added on each side
  };
  const Case cases[] = {
      {1.0f / 16, "stroke_w0.0625", 2}, {1.5f, "stroke_w1.5", 2}, {6, "stroke_w6", 4}};
  for (const Case& c : cases) {
    TestSystem t;
    Font font{.Size = 13, .shaded = true, .thin = true, .thickens = true};
    GlyphImage image = t.system->StrokeGlyph(&font, kFilterBox, 3, 0, 0, false, c.width);
    ASSERT_TRUE(image.OK) << c.golden;
    EXPECT_EQ(image.W, 15 + 2 * c.grown);
    EXPECT_EQ(image.Left, -c.grown);
    EXPECT_EQ(image.Top, -15 - c.grown);
    // placeFiltered leaves these flags unset, so the result is a plain mask even though the font
    // is thin.
    EXPECT_FALSE(image.Colored || image.Subpixel || image.Thin);
    EXPECT_EQ(matchGreyGolden(c.golden, image.W, image.H, pixelsOf(*t.system, image)), "");
  }
}

// Growth is ceil(3 x blur) + 1, so 2.5 gives 8 + 1 = 9 pixels, while blur 0 adds no margin at all.
TEST(FilteredGlyphs, ShadowsMatchTheirGoldens) {
  struct Case {
    float blur;
    std::string golden;
    int grown;
  };
  const Case cases[] = {{0, "shadow_b0", 0}, {1, "shadow_b1", 4}, {2.5f, "shadow_b2.5", 9}};
  for (const Case& c : cases) {
    TestSystem t;
    Font colored{.Size = 13, .color = true};
    GlyphImage image = t.system->ShadowGlyph(&colored, kFilterBox, 3, 0, 0, false, c.blur);
    ASSERT_TRUE(image.OK) << c.golden;
    EXPECT_EQ(image.W, 15 + 2 * c.grown);
    EXPECT_EQ(image.Top, -15 - c.grown);
    EXPECT_FALSE(image.Colored);  // a colour glyph's shadow is its alpha, in the mask atlas
    EXPECT_EQ(matchGreyGolden(c.golden, image.W, image.H, pixelsOf(*t.system, image)), "");
  }
}

TEST(FilteredGlyphs, WidthsAndRadiiAreKeyedInSixteenths) {
  TestSystem t;
  Font font{.Size = 13};
  GlyphImage plain = t.system->Glyph(&font, kFilterBox, 1, 0, 0, false);
  GlyphImage unblurred = t.system->ShadowGlyph(&font, kFilterBox, 1, 0, 0, false, 0);
  EXPECT_EQ(t.engine->glyphCalls, 2);  // blur 0 is a shadow of its own
  // Folds the atlas position into one number: the two images hold equal pixels but must sit in
  // different cells.
  EXPECT_NE(plain.X + 1000 * plain.Y, unblurred.X + 1000 * unblurred.Y);
  EXPECT_EQ(pixelsOf(*t.system, plain), pixelsOf(*t.system, unblurred));

  // Width 0 and width 1/16 both code as 1 and share an entry.
  GlyphImage zero = t.system->StrokeGlyph(&font, kFilterBox, 1, 0, 0, false, 0);
  EXPECT_EQ(t.system->StrokeGlyph(&font, kFilterBox, 1, 0, 0, false, 1.0f / 16), zero);
  GlyphImage widest = t.system->StrokeGlyph(&font, kFilterBox, 1, 0, 0, false, 200);
  EXPECT_EQ(t.system->StrokeGlyph(&font, kFilterBox, 1, 0, 0, false, 128), widest);
  // 200 is cut to 128 pixels, a radius of 64, which grows the glyph by 65 on each side.
  EXPECT_EQ(widest.W, 5 + 2 * 65);
  EXPECT_EQ(t.system->ShadowGlyph(&font, kFilterBox, 1, 0, 0, false, 100),
            t.system->ShadowGlyph(&font, kFilterBox, 1, 0, 0, false, 64));
  // Five distinct keys: plain, blur 0, the thinnest stroke, the widest stroke and the largest
  // blur.
  EXPECT_EQ(t.engine->glyphCalls, 5);
}

// At scale 409 the box is 2045 pixels wide. A stroke of width 1 adds 2 on each side for 2049, and
// blur 1 adds 4 for 2053, both over 2048.
TEST(FilteredGlyphs, ResultsOverTheSizeLimitAreNegativeEntries) {
  TestSystem t;
  Font font{.Size = 13};
  // 2045 pixels square fits as a plain glyph, not once stroked.
  EXPECT_FALSE(t.system->StrokeGlyph(&font, kFilterBox, 409, 0, 0, false, 1).OK);
  EXPECT_FALSE(t.system->StrokeGlyph(&font, kFilterBox, 409, 0, 0, false, 1).OK);
  EXPECT_FALSE(t.system->ShadowGlyph(&font, kFilterBox, 409, 0, 0, false, 1).OK);
  // Blur 0 adds nothing, so 2045 fits. The refused requests before it wrote nothing, so the mask
  // atlas can still grow to take it.
  EXPECT_TRUE(t.system->ShadowGlyph(&font, kFilterBox, 409, 0, 0, false, 0).OK);
  EXPECT_EQ(t.engine->glyphCalls, 3);
  // Oversized results are turned away before atlas room is requested.
  EXPECT_FALSE(t.system->Full());
  EXPECT_FALSE(t.system->ShadowGlyph(nullptr, kFilterBox, 1, 0, 0, false, 1).OK);
  EXPECT_FALSE(t.system->StrokeGlyph(&font, U' ', 1, 0, 0, false, 1).OK);
}

}  // namespace
}  // namespace orvo::text
