#include "orvo/internal/scene/atlas.h"

#include <gtest/gtest.h>

#include <vector>

namespace orvo::scene {
namespace {

std::vector<uint8_t> filled(int w, int h, int bpp, uint8_t value) {
  return std::vector<uint8_t>(static_cast<size_t>(w * h * bpp), value);
}

uint8_t texel(const Atlas& a, int x, int y) {
  return a.Pix[static_cast<size_t>(y * a.W + x) * a.BPP];
}

TEST(Atlas, NewAtlasIsEmpty) {
  auto a = NewAtlas(1, 256);
  EXPECT_EQ(a->W, 256);
  EXPECT_EQ(a->H, 256);
  EXPECT_EQ(a->Pix.size(), 256u * 256u);
  EXPECT_EQ(a->Generation(), 1u);
  EXPECT_EQ(a->Version(), 0u);
  EXPECT_EQ(a->Top(), 256);
  EXPECT_EQ(a->Bottom(), 0);
  auto color = NewAtlas(4, 1);
  EXPECT_EQ(color->Pix.size(), 4u);
  auto wide = NewAtlas(4, 64, 32);
  EXPECT_EQ(wide->H, 32);
}

TEST(Atlas, ShelfAllocation) {
  Atlas a(1, 256, 256);
  struct Step {
    int w, h;
    Atlas::Slot want;
  };
  const Step steps[] = {
      {10, 10, {0, 0, true}},    // opens a shelf of 12 (11 rounded up to 4s) at row 0
      {10, 10, {11, 0, true}},   // same shelf, after a one-texel gutter
      {10, 9, {22, 0, true}},    // 12 <= 9 + 10/4 + 3 = 14: reuses the shelf
      {10, 5, {0, 12, true}},    // 12 > 5 + 6/4 + 3 = 9: a new shelf of 8
      {256, 10, {0, 0, false}},  // needs 257 columns
      {10, 300, {0, 0, false}},  // taller than the atlas
      {-1, 4, {0, 0, false}},
  };
  for (const Step& s : steps) {
    Atlas::Slot got = a.Alloc(s.w, s.h);
    EXPECT_EQ(got.OK, s.want.OK) << s.w << "x" << s.h;
    if (s.want.OK) {
      EXPECT_EQ(std::pair(got.X, got.Y), std::pair(s.want.X, s.want.Y)) << s.w;
    }
  }
  ASSERT_EQ(a.Shelves().size(), 2u);
  EXPECT_EQ(a.Shelves()[0], (Atlas::Shelf{0, 12, 33}));
  EXPECT_EQ(a.Shelves()[1], (Atlas::Shelf{12, 8, 11}));
  EXPECT_EQ(a.Bottom(), 20);

  // A full shelf sends the next slot to a new one; the tightest fitting shelf wins.
  Atlas b(1, 32, 64);
  EXPECT_EQ(b.Alloc(20, 10).Y, 0);
  EXPECT_EQ(b.Alloc(20, 10).Y, 12);
  EXPECT_EQ(b.Alloc(8, 9).Y, 0);
  // Big shelves step by (h + 1) / 8.
  Atlas c(1, 256, 256);
  c.Alloc(100, 100);
  EXPECT_EQ(c.Shelves()[0].H, 108);
}

TEST(Atlas, TransientShelvesGrowUpFromTheBottom) {
  Atlas a(1, 64, 64);
  Atlas::Slot t = a.AllocTransient(10, 10);
  EXPECT_TRUE(t.OK);
  EXPECT_EQ(t.Y, 52);
  EXPECT_EQ(a.Top(), 52);
  EXPECT_EQ(a.AllocTransient(10, 10).X, 11);
  // Permanent shelves may only use what lies above the transient ones.
  EXPECT_TRUE(a.Alloc(10, 40).OK);
  EXPECT_FALSE(a.Alloc(10, 10).OK);
  uint64_t gen = a.Generation();
  uint64_t version = a.Version();
  a.ResetTransient();
  EXPECT_EQ(a.Top(), 64);
  EXPECT_TRUE(a.TransientShelves().empty());
  EXPECT_EQ(a.Generation(), gen);
  EXPECT_EQ(a.Version(), version);
  EXPECT_TRUE(a.Alloc(10, 10).OK);
}

TEST(Atlas, PutCopiesRowsAndClearsTheGutter) {
  Atlas a(1, 8, 8);
  std::fill(a.Pix.begin(), a.Pix.end(), 0xEE);
  // A 3 x 2 block from a source with a 5-byte stride.
  std::vector<uint8_t> src = {1, 2, 3, 9, 9, 4, 5, 6, 9, 9};
  a.Put(2, 1, 3, 2, src, 5);
  EXPECT_EQ(texel(a, 2, 1), 1);
  EXPECT_EQ(texel(a, 4, 1), 3);
  EXPECT_EQ(texel(a, 2, 2), 4);
  EXPECT_EQ(texel(a, 5, 1), 0);  // right gutter
  EXPECT_EQ(texel(a, 5, 3), 0);  // gutter row, up to the gutter column
  EXPECT_EQ(texel(a, 2, 3), 0);
  EXPECT_EQ(texel(a, 6, 1), 0xEE);  // beyond the gutter
  EXPECT_EQ(texel(a, 1, 1), 0xEE);
  EXPECT_EQ(a.Version(), 1u);
  ASSERT_EQ(a.Log().size(), 1u);
  EXPECT_EQ(a.Log()[0].R, (IRect{{2, 1}, {6, 4}}));

  // At the atlas edge the gutter is cut off.
  a.Put(5, 6, 3, 2, filled(3, 2, 1, 7), 3);
  EXPECT_EQ(a.Log()[1].R, (IRect{{5, 6}, {8, 8}}));

  Atlas rgba(4, 4, 4);
  rgba.Put(0, 0, 1, 1, std::vector<uint8_t>{1, 2, 3, 4}, 4);
  EXPECT_EQ(std::vector<uint8_t>(rgba.Pix.begin(), rgba.Pix.begin() + 8),
            (std::vector<uint8_t>{1, 2, 3, 4, 0, 0, 0, 0}));
}

TEST(AtlasDeathTest, PutOutsideTheAtlasOrFromAShortSourceStops) {
  Atlas a(1, 8, 8);
  EXPECT_DEATH(a.Put(6, 0, 3, 1, filled(3, 1, 1, 1), 3), "scene: atlas Put outside the atlas");
  EXPECT_DEATH(a.Put(0, 0, 3, 2, filled(3, 1, 1, 1), 3),
               "scene: atlas Put source shorter than its block");
  EXPECT_DEATH(Atlas(2, 8, 8), "scene: atlas texels must be 1 or 4 bytes");
  EXPECT_DEATH(Atlas(1, 0, 8), "scene: atlas sides must be 1 to 4096 texels");
}

TEST(Atlas, ChangesFollowTheLog) {
  Atlas a(1, 64, 64);
  std::vector<IRect> rects;
  EXPECT_FALSE(a.Changes(1, 0, &rects));
  EXPECT_TRUE(rects.empty());
  a.Put(0, 0, 2, 2, filled(2, 2, 1, 1), 2);
  a.Put(10, 0, 2, 2, filled(2, 2, 1, 1), 2);
  EXPECT_FALSE(a.Changes(1, 1, &rects));
  EXPECT_EQ(rects, (std::vector<IRect>{{{10, 0}, {13, 3}}}));
  EXPECT_FALSE(a.Changes(1, 0, &rects));
  EXPECT_EQ(rects.size(), 2u);
  // A stale generation means everything, even with a matching version.
  EXPECT_TRUE(a.Changes(0, a.Version(), &rects));
  EXPECT_TRUE(rects.empty());

  // More than 32 changes come back as their union.
  for (int i = 0; i < 40; i++) a.Put(i, 20, 1, 1, filled(1, 1, 1, 1), 1);
  EXPECT_FALSE(a.Changes(1, 2, &rects));
  EXPECT_EQ(rects, (std::vector<IRect>{{{0, 20}, {41, 22}}}));
}

TEST(Atlas, TrimmedLogAnswersEverything) {
  Atlas a(1, 64, 64);
  for (int i = 0; i < 600; i++) a.Put(i % 60, 0, 1, 1, filled(1, 1, 1, 1), 1);
  EXPECT_LE(a.Log().size(), Atlas::kLogLimit);
  std::vector<IRect> rects;
  EXPECT_TRUE(a.Changes(1, 50, &rects));
  EXPECT_FALSE(a.Changes(1, 590, &rects));
  EXPECT_EQ(rects.size(), 10u);
}

TEST(Atlas, GrowKeepsPermanentSlotsUpToTheCap) {
  Atlas a(1, 16, 16);
  Atlas::Slot slot = a.Alloc(3, 3);
  a.Put(slot.X, slot.Y, 3, 3, filled(3, 3, 1, 9), 3);
  a.AllocTransient(4, 4);
  EXPECT_TRUE(a.Grow());
  EXPECT_EQ(a.W, 32);
  EXPECT_EQ(a.H, 32);
  EXPECT_EQ(texel(a, 2, 2), 9);
  EXPECT_EQ(a.Generation(), 2u);
  EXPECT_TRUE(a.TransientShelves().empty());
  EXPECT_EQ(a.Top(), 32);
  EXPECT_TRUE(a.Log().empty());
  std::vector<IRect> rects;
  EXPECT_TRUE(a.Changes(1, 1, &rects));

  Atlas big(1, 4096, 2048);
  EXPECT_TRUE(big.Grow());
  EXPECT_EQ(big.W, 4096);
  EXPECT_EQ(big.H, 4096);
  EXPECT_FALSE(big.Grow());
}

TEST(Atlas, RepackPlacesTallestFirstAndMovesPixels) {
  Atlas a(1, 32, 32);
  // Slots spread over several shelves: short, tall, short.
  Atlas::Slot s1 = a.Alloc(4, 2);
  Atlas::Slot s2 = a.Alloc(6, 10);
  Atlas::Slot s3 = a.Alloc(5, 2);
  a.Put(s1.X, s1.Y, 4, 2, filled(4, 2, 1, 1), 4);
  a.Put(s2.X, s2.Y, 6, 10, filled(6, 10, 1, 2), 6);
  a.Put(s3.X, s3.Y, 5, 2, filled(5, 2, 1, 3), 5);
  std::vector<IRect> live = {IRect::FromXYWH(s1.X, s1.Y, 4, 2), IRect::FromXYWH(s2.X, s2.Y, 6, 10)};
  std::optional<std::vector<IPoint>> placed = a.Repack(live);
  ASSERT_TRUE(placed);
  EXPECT_EQ((*placed)[1], (IPoint{0, 0}));  // tallest first
  // The 12-row shelf is too tall for a 2-row slot (12 > 2 + 0 + 3): a new shelf.
  EXPECT_EQ((*placed)[0], (IPoint{0, 12}));
  EXPECT_EQ(texel(a, 0, 0), 2);
  EXPECT_EQ(texel(a, (*placed)[0].X, (*placed)[0].Y), 1);
  // The dropped slot's pixels are gone.
  for (uint8_t v : a.Pix) EXPECT_NE(v, 3);
  EXPECT_EQ(a.Generation(), 2u);
  EXPECT_TRUE(a.Log().empty());

  Atlas small(1, 8, 8);
  small.Put(0, 0, 2, 2, filled(2, 2, 1, 5), 2);
  std::vector<uint8_t> before = small.Pix;
  std::vector<IRect> tooBig = {IRect::FromXYWH(0, 0, 7, 7), IRect::FromXYWH(0, 0, 2, 2)};
  EXPECT_FALSE(small.Repack(tooBig));
  EXPECT_EQ(small.Pix, before);
  EXPECT_EQ(small.Generation(), 1u);
}

TEST(Atlas, ResetClearsEverything) {
  Atlas a(4, 8, 8);
  Atlas::Slot s = a.Alloc(2, 2);
  a.Put(s.X, s.Y, 2, 2, filled(2, 2, 4, 7), 8);
  a.Reset();
  for (uint8_t v : a.Pix) ASSERT_EQ(v, 0);
  EXPECT_TRUE(a.Shelves().empty());
  EXPECT_EQ(a.Bottom(), 0);
  EXPECT_EQ(a.Top(), 8);
  EXPECT_EQ(a.Generation(), 2u);
  EXPECT_EQ(a.Version(), 2u);
}

}  // namespace
}  // namespace orvo::scene
