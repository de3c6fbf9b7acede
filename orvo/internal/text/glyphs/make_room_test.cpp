/*
 * Exercises the two ways an image stays in the mask atlas: masks earn a permanent slot by being
 * asked for again, and room-making keeps what the current frame used. Counters of renders and
 * engine calls tell a cached image from one made anew. Tests either exhaust the atlas with an
 * oversized glyph or set full[0] themselves, since MakeRoom works only on atlases marked full.
 * Frames matter throughout, because an entry's last used frame decides whether it survives.
 */
#include <gtest/gtest.h>

#include <vector>

#include "orvo/internal/scene/atlas.h"
#include "orvo/internal/text/font.h"
#include "orvo/internal/text/system.h"
#include "orvo/internal/text/test_support.h"

namespace orvo::text {
namespace {

constexpr uint32_t kRoomBox = 23;  // 5 x 5 pixels at scale 1 from the test engine

// Each call of the returned function adds one to *renders, so an unchanged count means Mask
// answered from a cache. The counter has to outlive the function.
std::function<MaskPixels()> square(int side, int* renders) {
  return [side, renders] {
    ++*renders;
    return MaskPixels{side, side, std::vector<uint8_t>(static_cast<size_t>(side * side), 0x80)};
  };
}

// Ends a frame before it begins the next, so the caller is left inside a new frame in which
// nothing has been used yet.
void runFrames(System& s, int frames) {
  for (int i = 0; i < frames; ++i) {
    s.EndFrame();
    s.BeginFrame();
  }
}

TEST(Masks, PromotedWhenAskedAgainWithinEightFrames) {
  for (int gap : {8, 9}) {
    TestSystem t;
    int renders = 0;
    t.system->BeginFrame();
    GlyphImage first = t.system->Mask(7, square(10, &renders));
    ASSERT_TRUE(first.OK);
    EXPECT_EQ(t.system->Mask(7, square(10, &renders)), first);  // a transient hit
    EXPECT_EQ(renders, 1);
    // Both the first placing and the later hit count as a transient use.
    EXPECT_EQ(t.system->TransientUses(), 2u);
    runFrames(*t.system, gap);
    t.system->Mask(7, square(10, &renders));
    EXPECT_EQ(renders, 2);
    // Mask promotes a key that recent still holds from an earlier frame. After 8 frames the key is
    // still there, after 9 it is gone and the mask starts over as transient.
    EXPECT_EQ(t.data().masks.contains(7), gap == 8) << "gap " << gap;
    EXPECT_EQ(t.data().transient.contains(7), gap == 9) << "gap " << gap;
  }
}

TEST(Masks, EmptyMaskIsNotKept) {
  TestSystem t;
  int renders = 0;
  EXPECT_FALSE(t.system->Mask(3, square(0, &renders)).OK);
  EXPECT_FALSE(t.system->Mask(3, square(0, &renders)).OK);
  // An empty result is not recorded, neither as an image nor as a refusal, so the callback runs on
  // each request.
  EXPECT_EQ(renders, 2);
  // Fewer bytes than the size promises.
  EXPECT_FALSE(t.system->Mask(4, [] { return MaskPixels{4, 4, std::vector<uint8_t>(3)}; }).OK);
}

TEST(Masks, UnkeepLetsRoomMakingDropAPermanentMask) {
  TestSystem t;
  int renders = 0;
  t.system->Mask(1, square(10, &renders));
  runFrames(*t.system, 1);
  t.system->Mask(1, square(10, &renders));
  ASSERT_TRUE(t.data().masks.contains(1));
  // Key 99 was never placed; Unkeep passes over keys it does not find.
  uint64_t keys[] = {1, 99};
  t.system->Unkeep(keys);
  // Dating the mask one frame back is all Unkeep does. The image stays valid until room-making
  // drops what this frame did not use.
  EXPECT_EQ(t.data().masks.at(1).used, t.data().frame - 1);
  // Force room-making of the mask atlas with a refused request.
  t.data().full[0] = true;
  t.system->MakeRoom();
  EXPECT_FALSE(t.data().masks.contains(1));
}

TEST(MakeRoom, KeepsUsedGlyphsAndNegativeEntries) {
  TestSystem t;
  Font font{.Size = 13};
  t.system->BeginFrame();
  EXPECT_FALSE(t.system->Glyph(&font, U' ', 1, 0, 0, false).OK);
  ASSERT_TRUE(t.system->Glyph(&font, 'A', 1, 0, 0, false).OK);  // not used in the next frame
  runFrames(*t.system, 1);
  GlyphImage used = t.system->Glyph(&font, kRoomBox, 2, 0, 0, false);
  EXPECT_FALSE(t.system->Glyph(&font, kRoomBox, 60, 0, 0, false).OK);  // 300 x 300: refused
  ASSERT_TRUE(t.system->Full());
  uint64_t gen = t.system->MaskAtlas->Generation();
  uint64_t epoch = t.system->GlyphEpoch();
  t.system->MakeRoom();
  EXPECT_GT(t.system->GlyphEpoch(), epoch) << "the images given out before may have moved";
  EXPECT_FALSE(t.system->Full());
  // Twice the wanted room: 2 x (301 x 301 + 11 x 11) needs 512 x 512.
  EXPECT_EQ(t.system->MaskAtlas->W, 512);
  EXPECT_NE(t.system->MaskAtlas->Generation(), gen);
  // The blank glyph stays although it was last used a frame ago, as it takes no atlas room; the A
  // from that same frame is dropped.
  EXPECT_EQ(t.data().glyphs.size(), 2u);  // the space and the glyph used this frame
  int calls = t.engine->glyphCalls;
  EXPECT_FALSE(t.system->Glyph(&font, U' ', 1, 0, 0, false).OK);
  GlyphImage moved = t.system->Glyph(&font, kRoomBox, 2, 0, 0, false);
  // Both answers come from the cache, the one without an image included.
  EXPECT_EQ(t.engine->glyphCalls, calls);
  EXPECT_EQ(moved.W, used.W);
  // The repack moved its pixels with it.
  const scene::Atlas& atlas = *t.system->MaskAtlas;
  EXPECT_EQ(atlas.Pix[static_cast<size_t>(moved.Y) * atlas.W + moved.X],
            static_cast<uint8_t>(kRoomBox));
  EXPECT_TRUE(t.system->Glyph(&font, kRoomBox, 60, 0, 0, false).OK);
  epoch = t.system->GlyphEpoch();
  t.system->MakeRoom();
  EXPECT_EQ(t.system->GlyphEpoch(), epoch) << "nothing was full: nothing moved";
}

TEST(MakeRoom, SecondCallInAFrameGrowsOnceFirst) {
  TestSystem t;
  Font font{.Size = 13};
  t.system->BeginFrame();
  t.system->Glyph(&font, kRoomBox, 1, 0, 0, false);
  t.data().full[0] = true;
  t.system->MakeRoom();
  EXPECT_EQ(t.system->MaskAtlas->W, 256);
  t.data().full[0] = true;
  t.system->MakeRoom();
  // A 5 x 5 glyph needs far less than 256 x 256, so the growth comes only from this being the
  // second call: the first repack evidently did not suffice.
  EXPECT_EQ(t.system->MaskAtlas->W, 512);
}

TEST(MakeRoom, ResetsWhenEvenTheLargestAtlasCannotRepack) {
  TestSystem t;
  Font font{.Size = 13};
  t.system->BeginFrame();
  int renders = 0;
  ASSERT_TRUE(t.system->Glyph(&font, kRoomBox, 1, 0, 0, false).OK);
  runFrames(*t.system, 1);
  t.system->Mask(5, square(10, &renders));
  runFrames(*t.system, 1);
  ASSERT_TRUE(t.system->Mask(5, square(10, &renders)).OK);  // now permanent
  // Two glyphs of 3000 x 3000 used this frame cannot both fit 4096 x 4096.
  for (uint32_t id : {1000u, 1001u}) {
    // Planted straight into the cache with the current frame, so the age filter keeps them and the
    // repack has to face them. Side by side they would need 6000 pixels.
    t.data().glyphs[detail::glyphKey{.font = &font, .id = id}] =
        detail::atlasEntry{GlyphImage{.OK = true, .W = 3000, .H = 3000}, t.data().frame};
  }
  // Last used in frame 0, yet it survives: the filters only touch entries that have an image.
  t.data().glyphs[detail::glyphKey{.font = &font, .id = U' '}] = detail::atlasEntry{{}, 0};
  uint64_t gen = t.system->MaskAtlas->Generation();
  t.data().full[0] = true;
  t.system->MakeRoom();
  EXPECT_EQ(t.system->MaskAtlas->W, 4096);
  EXPECT_NE(t.system->MaskAtlas->Generation(), gen);
  // The mask was used this frame and passed the age filter, so only the final clearing can have
  // removed it.
  EXPECT_TRUE(t.data().masks.empty());
  // Only the negative entry is left; everything else is rasterised again.
  ASSERT_EQ(t.data().glyphs.size(), 1u);
  EXPECT_FALSE(t.data().glyphs.begin()->second.image.OK);
  EXPECT_TRUE(t.system->MaskAtlas->Shelves().empty());
}

}  // namespace
}  // namespace orvo::text
