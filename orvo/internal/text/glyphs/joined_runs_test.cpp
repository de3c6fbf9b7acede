/*
 * Checks how overlapping glyphs are detected, added into one image and cached, using a System
 * whose test engine gives glyphs of known sizes and pixels. The tests fetch single glyphs and
 * runs, then compare their sizes, their pixels in the atlas and the run cache seen through data().
 * A GlyphImage is only a rectangle in an atlas, so one taken before MakeRoom has to be fetched
 * again before its pixels are read. Refused runs come in two kinds: those out of atlas room are
 * remembered in outRuns until room is made, the others leave no entry.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "orvo/internal/scene/atlas.h"
#include "orvo/internal/text/font.h"
#include "orvo/internal/text/system.h"
#include "orvo/internal/text/test_support.h"

namespace orvo::text {
namespace {

constexpr uint32_t kJoinBox = 23;  // 5 x 5 pixels a unit of scale from the test engine

// The lambda holds its own copy of pix, which needs at least 16 bytes: Mask gives no image for a
// callback that returns fewer than W x H.
std::function<MaskPixels()> mask(std::vector<uint8_t> pix) {
  return [pix] { return MaskPixels{4, 4, pix}; };
}

TEST(JoinedRuns, EnginesDecideWhetherGlyphsJoin) {
  EXPECT_FALSE(TestSystem().system->JoinsGlyphs());
  EXPECT_TRUE(TestSystem(testengine::Options{.joins = true}).system->JoinsGlyphs());
}

TEST(JoinedRuns, SharesOnlyPixelsInkedInBoth) {
  TestSystem t;
  System& s = *t.system;
  GlyphImage a = s.Mask(1, mask(std::vector<uint8_t>(16, 0x80)));
  std::vector<uint8_t> rightHalf(16, 0);
  // Columns 2 and 3 get ink and columns 0 and 1 stay blank, so the rectangles can overlap where
  // only one image has ink.
  for (int y = 0; y < 4; y++)
    rightHalf[static_cast<size_t>(y * 4 + 2)] = rightHalf[static_cast<size_t>(y * 4 + 3)] = 9;
  GlyphImage half = s.Mask(2, mask(rightHalf));
  ASSERT_TRUE(a.OK && half.OK);

  // Shifted by (3, 3), the two 4 x 4 squares have a single pixel in common, which is enough.
  EXPECT_TRUE(s.Shares(a, 0, 0, a, 3, 3));
  EXPECT_TRUE(s.Shares(a, 0.9f, 0, a, 3.5f, 0));  // positions truncate to whole pixels
  EXPECT_FALSE(s.Shares(a, 0, 0, a, 4, 0));       // touching edges
  EXPECT_FALSE(s.Shares(a, 0, 0, a, 0, -4));
  // The overlap falls on the blank half of the second image only.
  EXPECT_FALSE(s.Shares(a, 0, 0, half, 2, 0));
  // At x = 1 the overlap covers columns 0 to 2 of the second image, and column 2 is inked; at x =
  // 2 it covered only the blank columns 0 and 1.
  EXPECT_TRUE(s.Shares(a, 0, 0, half, 1, 0));

  GlyphImage colored = a;
  colored.Colored = true;
  // A per-channel image lives in the colour atlas and a plain one in the mask atlas, so Shares
  // turns the pair down before it looks at any pixel.
  GlyphImage split = a;
  split.Subpixel = true;
  EXPECT_FALSE(s.Shares(colored, 0, 0, a, 1, 0));
  EXPECT_FALSE(s.Shares(split, 0, 0, a, 1, 0));
  EXPECT_FALSE(s.Shares(GlyphImage{}, 0, 0, a, 1, 0));
}

TEST(JoinedRuns, KeyHoldsScaleShadeAndEveryGlyphsPlace) {
  // Three steps a pixel without rounding: a pen at 17.4 falls on step 1, since 0.4 x 3 = 1.2.
  TestSystem t(testengine::Options{.steps = {.n = 3, .round = false}});
  Font font{.Size = 13, .shaded = true, .thickens = true};
  std::vector<uint32_t> ids = {36, 72};
  std::vector<float> xs = {10.0f, 17.4f};
  GlyphImage run = t.system->GlyphRun(&font, ids, xs, 2, 3, false);
  ASSERT_TRUE(run.OK);
  ASSERT_EQ(t.data().runs.size(), 1u);
  // 512 is the code of scale 2 and the 3 after it the shade. Each glyph then adds id@offset+step:
  // the second pen is floor(17.4) - floor(10.0) = 7 whole pixels from the first, on step 1.
  EXPECT_EQ(t.data().runs.begin()->first.key, "5123 36@0+0 72@7+1");
  int calls = t.engine->glyphCalls;

  // Three whole pixels to the right: the same image.
  std::vector<float> moved = {13.0f, 20.4f};
  EXPECT_EQ(t.system->GlyphRun(&font, ids, moved, 2, 3, false), run);
  EXPECT_EQ(t.data().runs.size(), 1u);
  // GlyphRun fetches every glyph before it looks up the run, so the count stays put only because
  // the moved glyphs keep their steps and come from the glyph cache.
  EXPECT_EQ(t.engine->glyphCalls, calls);
  // A fraction that moves a glyph to another step: a new run.
  std::vector<float> shifted = {10.5f, 17.9f};
  // The offsets are still 0 and 7, but the fractions .5 and .9 give other steps than .0 and .4, so
  // the key differs.
  EXPECT_TRUE(t.system->GlyphRun(&font, ids, shifted, 2, 3, false).OK);
  EXPECT_EQ(t.data().runs.size(), 2u);

  // No ids, unequal counts and a null font are each turned down before any glyph is fetched.
  EXPECT_FALSE(t.system->GlyphRun(&font, {}, {}, 2, 3, false).OK);
  EXPECT_FALSE(t.system->GlyphRun(&font, ids, std::vector<float>{1}, 2, 3, false).OK);
  EXPECT_FALSE(t.system->GlyphRun(nullptr, ids, xs, 2, 3, false).OK);
}

TEST(JoinedRuns, ImagesAreAddedAtTheirPlaces) {
  TestSystem t;
  Font font{.Size = 13, .thin = true};
  GlyphImage a = t.system->Glyph(&font, 'a', 1, 10.2f, 0, false);    // 4 x 9
  GlyphImage b = t.system->Glyph(&font, kJoinBox, 1, 13, 0, false);  // 5 x 5
  std::vector<uint32_t> ids = {'a', kJoinBox};
  std::vector<float> xs = {10.2f, 13};
  GlyphImage run = t.system->GlyphRun(&font, ids, xs, 1, 0, false);
  ASSERT_TRUE(run.OK);
  // Left counts from the whole pixel of the first pen, floor(10.2) = 10. The second glyph starts
  // at 13 - 10 = 3 and is 5 wide, hence the width of 8.
  EXPECT_EQ(run.Left, 0);
  EXPECT_EQ(run.Top, -9);
  EXPECT_EQ(run.W, 8);
  EXPECT_EQ(run.H, 9);
  EXPECT_TRUE(run.Thin);
  EXPECT_FALSE(run.Colored || run.Subpixel);

  std::vector<uint8_t> want(8 * 9, 0);
  std::vector<uint8_t> pa = pixelsOf(*t.system, a);
  std::vector<uint8_t> pb = pixelsOf(*t.system, b);
  for (int y = 0; y < 9; y++) {
    for (int x = 0; x < 4; x++)
      want[static_cast<size_t>(y * 8 + x)] = pa[static_cast<size_t>(y * 4 + x)];
  }
  for (int y = 0; y < 5; y++) {
    for (int x = 0; x < 5; x++) {
      // The box is 5 rows high in a run of 9 and shares its bottom edge, so it starts at row 4.
      // Column 3 is the only one both glyphs cover.
      uint8_t& p = want[static_cast<size_t>((y + 4) * 8 + x + 3)];
      p = static_cast<uint8_t>(std::min(255, p + pb[static_cast<size_t>(y * 5 + x)]));
    }
  }
  EXPECT_EQ(pixelsOf(*t.system, run), want);
}

TEST(JoinedRuns, CoverageSaturatesHoweverManyGlyphsPileUp) {
  // Glyph 255's first pixel is 255: 258 of them sum to 65790, past what 16
  // bits hold.
  for (size_t n : {2u, 257u, 258u, 300u}) {
    // A new system for each count, so no run or glyph is left over from the last one. 257 x 255 =
    // 65535 is the largest sum that 16 bits still hold, 258 the first count beyond it.
    TestSystem t;
    Font font{.Size = 13};
    std::vector<uint32_t> ids(n, 255);
    std::vector<float> xs(n, 4);
    GlyphImage run = t.system->GlyphRun(&font, ids, xs, 1, 0, false);
    ASSERT_TRUE(run.OK) << n;
    std::vector<uint8_t> single = pixelsOf(*t.system, t.system->Glyph(&font, 255, 1, 4, 0, false));
    std::vector<uint8_t> joined = pixelsOf(*t.system, run);
    // All pens are equal, so the run is exactly as large as one glyph and pixels can be compared
    // index by index.
    ASSERT_EQ(joined.size(), single.size());
    EXPECT_EQ(joined[0], 255) << n;
    for (size_t i = 0; i < single.size(); i++) {
      EXPECT_EQ(joined[i], std::min<size_t>(255, n * single[i])) << n << " pixel " << i;
    }
  }
}

TEST(JoinedRuns, PerChannelRunsGoToTheColourAtlas) {
  TestSystem t(testengine::Options{.subpixel = true});
  t.system->TextParams();
  Font font{.Size = 13};
  std::vector<uint32_t> ids = {kJoinBox, kJoinBox};
  std::vector<float> xs = {0, 2};
  GlyphImage glyph = t.system->Glyph(&font, kJoinBox, 1, 0, 0, true);
  ASSERT_TRUE(glyph.Subpixel);
  EXPECT_TRUE(t.system->Shares(glyph, 0, 0, glyph, 2, 0));
  // The colour atlas was sized by the first glyph: the run needs room made.
  EXPECT_FALSE(t.system->GlyphRun(&font, ids, xs, 1, 0, true).OK);
  // full[1] is the colour atlas, full[0] the mask atlas. MakeRoom skips an atlas whose flag is not
  // set.
  EXPECT_TRUE(t.data().full[1]);
  t.system->MakeRoom();
  GlyphImage run = t.system->GlyphRun(&font, ids, xs, 1, 0, true);
  ASSERT_TRUE(run.OK);
  EXPECT_TRUE(run.Subpixel);
  glyph = t.system->Glyph(&font, kJoinBox, 1, 0, 0, true);  // moved by the repack
  EXPECT_FALSE(run.Colored);
  EXPECT_EQ(run.W, 7);
  // The s marks a per-channel run, which keeps it apart from a plain run of the same glyphs at the
  // same places.
  EXPECT_EQ(t.data().runs.begin()->first.key, "2560s 23@0+0 23@2+0");
  // Where the two overlap each channel is the sum of both.
  const scene::Atlas& atlas = *t.system->ColorAtlas;
  auto at = [&](const GlyphImage& image, int x, int channel) {
    return atlas.Pix[(static_cast<size_t>(image.Y) * atlas.W + image.X + x) * 4 + channel];
  };
  for (int channel = 0; channel < 4; channel++) {
    // Column 3 of the run is column 3 of the first box and column 3 - 2 = 1 of the second.
    EXPECT_EQ(at(run, 3, channel), std::min(255, at(glyph, 3, channel) + at(glyph, 1, channel)));
  }
  // A per-channel flag the engine does not allow makes a plain run.
  TestSystem plain;
  plain.system->TextParams();
  EXPECT_FALSE(plain.system->GlyphRun(&font, ids, xs, 1, 0, true).Subpixel);
}

TEST(JoinedRuns, TooWideRunsAreRefusedWithoutFillingTheAtlas) {
  TestSystem t;
  Font font{.Size = 13};
  std::vector<uint32_t> ids = {kJoinBox, kJoinBox};
  std::vector<float> xs = {0, 5000};
  // The run would be 5005 pixels wide, over the limit of 4096. It is refused before a slot is
  // asked for, so the atlas is not marked full and no room is made for a run that can never fit.
  EXPECT_FALSE(t.system->GlyphRun(&font, ids, xs, 1, 0, false).OK);
  EXPECT_FALSE(t.system->GlyphRun(&font, ids, xs, 1, 0, false).OK);
  EXPECT_FALSE(t.system->Full());
  EXPECT_TRUE(t.data().runs.empty());
  EXPECT_TRUE(t.data().outRuns.empty());
  std::vector<float> absurd = {0, 1e12f};
  // This spread is beyond 2^20 pixels, so the pens are refused before their distance is converted
  // to an int, which could not hold it.
  EXPECT_FALSE(t.system->GlyphRun(&font, ids, absurd, 1, 0, false).OK);
}

TEST(JoinedRuns, RunRefusedForRoomWaitsForMakeRoom) {
  TestSystem t;
  Font font{.Size = 13};
  t.system->BeginFrame();
  std::vector<uint32_t> ids = {kJoinBox, kJoinBox};
  std::vector<float> xs = {0, 100};
  // Each glyph is 150 x 150; joined they are 250 x 150, which no longer fits
  // beside them in the 256 x 256 atlas.
  EXPECT_FALSE(t.system->GlyphRun(&font, ids, xs, 30, 0, false).OK);
  EXPECT_TRUE(t.system->Full());
  ASSERT_EQ(t.data().outRuns.size(), 1u);
  int failed = t.data().failed;
  EXPECT_FALSE(t.system->GlyphRun(&font, ids, xs, 30, 0, false).OK);
  // The key in outRuns answers the second call before the atlas is asked again, so one missing run
  // counts as one failure however often it is drawn.
  EXPECT_EQ(t.data().failed, failed);

  t.system->MakeRoom();
  EXPECT_TRUE(t.data().outRuns.empty());
  GlyphImage run = t.system->GlyphRun(&font, ids, xs, 30, 0, false);
  ASSERT_TRUE(run.OK);
  EXPECT_EQ(run.W, 250);
}

TEST(JoinedRuns, RoomMakingKeepsRunsOfThisFrameAndDropsTheRest) {
  TestSystem t(testengine::Options{.offersFontForgetter = true});
  Font font{.Size = 13};
  t.system->BeginFrame();
  std::vector<uint32_t> ids = {kJoinBox, kJoinBox};
  std::vector<float> old = {0, 3};
  std::vector<float> used = {0, 2};
  ASSERT_TRUE(t.system->GlyphRun(&font, ids, old, 2, 0, false).OK);
  t.system->EndFrame();
  t.system->BeginFrame();
  GlyphImage run = t.system->GlyphRun(&font, ids, used, 2, 0, false);
  std::vector<uint8_t> pixels = pixelsOf(*t.system, run);
  ASSERT_EQ(t.data().runs.size(), 2u);
  // Both runs fit, so the flag is set by hand; without it MakeRoom would leave the atlas alone.
  t.data().full[0] = true;
  t.system->MakeRoom();
  ASSERT_EQ(t.data().runs.size(), 1u);
  GlyphImage kept = t.system->GlyphRun(&font, ids, used, 2, 0, false);
  // Size and pixels are compared rather than the whole image, because the repack may give the run
  // another X and Y.
  EXPECT_EQ(kept.W, run.W);
  EXPECT_EQ(pixelsOf(*t.system, kept), pixels);

  // Forgetting the engine's fonts empties the run cache with the glyphs.
  t.engine->nativeFonts = 1000;
  t.system->EndFrame();
  EXPECT_TRUE(t.data().runs.empty());
}

}  // namespace
}  // namespace orvo::text
