/*
 * Checks the bookkeeping that decides how little of a frame is redrawn. addRect folds damage
 * rectangles into a short list, Ages gathers such lists for the buffers it knows, Part clips a
 * list to the frame and says whether a partial redraw pays, and Pipelines adds operations whose
 * pipeline changed. In Ages a frame's damage is added before its buffer is taken, so Take returns
 * what was added since that buffer's previous Take, the new frame included.
 */
#include "orvo/internal/gpu/metal/damage.h"

#include <gtest/gtest.h>

#include "orvo/internal/gpu/builder.h"
#include "orvo/internal/raster/test_support.h"
#include "orvo/internal/scene/damage.h"

namespace orvo::gpu::metal {
namespace {

using scene::IRect;

std::vector<IRect> Merged(std::initializer_list<IRect> rects) {
  std::vector<IRect> list;
  for (const IRect& r : rects) addRect(&list, r);
  return list;
}

// A gap of 7 pixels merges and a gap of 8 does not, on either axis: 0 to 10 and 17 to 27 become 0
// to 27. The cases above each other add the lower rectangle first, so the gap counts in both
// directions. The empty rectangle lies 2 pixels away and would widen the entry if it counted.
TEST(AddRect, MergesWithinTheGapOnly) {
  struct Case {
    const char* name;
    IRect a, b;
    std::vector<IRect> want;
  };
  const Case cases[] = {
      {"7 apart side by side",
       IRect::FromXYWH(0, 0, 10, 10),
       IRect::FromXYWH(17, 0, 10, 10),
       {IRect::FromXYWH(0, 0, 27, 10)}},
      {"8 apart side by side",
       IRect::FromXYWH(0, 0, 10, 10),
       IRect::FromXYWH(18, 0, 10, 10),
       {IRect::FromXYWH(0, 0, 10, 10), IRect::FromXYWH(18, 0, 10, 10)}},
      {"7 apart above",
       IRect::FromXYWH(0, 17, 10, 10),
       IRect::FromXYWH(0, 0, 10, 10),
       {IRect::FromXYWH(0, 0, 10, 27)}},
      {"8 apart above",
       IRect::FromXYWH(0, 18, 10, 10),
       IRect::FromXYWH(0, 0, 10, 10),
       {IRect::FromXYWH(0, 18, 10, 10), IRect::FromXYWH(0, 0, 10, 10)}},
      {"empty ignored",
       IRect::FromXYWH(0, 0, 10, 10),
       IRect::FromXYWH(12, 0, 0, 10),
       {IRect::FromXYWH(0, 0, 10, 10)}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Merged({c.a, c.b}), c.want) << c.name;
  }
}

TEST(AddRect, AMergeThatReachesAnotherEntryTakesItToo) {
  // The middle rectangle joins the left one, and their union then lies
  // within reach of the right one.
  std::vector<IRect> list = Merged({IRect::FromXYWH(0, 0, 10, 10), IRect::FromXYWH(40, 0, 10, 10)});
  ASSERT_EQ(list.size(), 2u);
  addRect(&list, IRect::FromXYWH(12, 0, 26, 10));
  EXPECT_EQ(list, std::vector<IRect>{IRect::FromXYWH(0, 0, 50, 10)});
}

TEST(AddRect, NineScatteredRectanglesKeepEightMergingTheClosestPair) {
  std::vector<IRect> list;
  // Neighbours alternate between y 0 and y 100 and are 90 pixels apart on both axes, so no two of
  // the eight merge.
  for (int i = 0; i < 8; i++) addRect(&list, IRect::FromXYWH(i * 100, i % 2 * 100, 10, 10));
  ASSERT_EQ(list.size(), 8u);
  // 20 pixels right of the fourth: too far to merge by the gap, closest of all.
  addRect(&list, IRect::FromXYWH(320, 100, 10, 10));
  ASSERT_EQ(list.size(), 8u);
  std::vector<IRect> want;
  for (int i = 0; i < 8; i++) {
    if (i != 3) want.push_back(IRect::FromXYWH(i * 100, i % 2 * 100, 10, 10));
  }
  // The ninth starts 10 pixels after the fourth ends, 310 to 320. The fourth leaves its place and
  // the union, 300 to 330, is appended.
  want.push_back(IRect::FromXYWH(300, 100, 30, 10));
  EXPECT_EQ(list, want);
}

TEST(Ages, ABufferTakenAgainGetsTheDamageOfTheFramesItMissed) {
  Ages ages;
  const IRect d1 = IRect::FromXYWH(0, 0, 10, 10);
  const IRect d2 = IRect::FromXYWH(100, 0, 10, 10);
  const IRect d3 = IRect::FromXYWH(5, 5, 10, 10);  // merges with d1
  // An id not taken before has unknown contents, so no list of damage could bring it up to date.
  EXPECT_FALSE(ages.Take(1).second);
  ages.Add(std::span(&d1, 1), false);
  EXPECT_FALSE(ages.Take(2).second);
  ages.Add(std::span(&d2, 1), false);
  EXPECT_FALSE(ages.Take(3).second);
  ages.Add(std::span(&d3, 1), false);

  // Three lists were added since buffer 1 was last taken. The third overlaps the first, so their
  // union, 0 to 15 on both axes, replaces it and moves behind the second.
  auto [missedA, okA] = ages.Take(1);
  EXPECT_TRUE(okA);
  EXPECT_EQ(std::vector<IRect>(missedA.begin(), missedA.end()),
            (std::vector<IRect>{IRect::FromXYWH(100, 0, 10, 10), IRect::FromXYWH(0, 0, 15, 15)}));
  auto [missedB, okB] = ages.Take(2);
  EXPECT_TRUE(okB);
  EXPECT_EQ(std::vector<IRect>(missedB.begin(), missedB.end()), (std::vector<IRect>{d2, d3}));
  auto [missedA2, okA2] = ages.Take(1);
  EXPECT_TRUE(okA2);
  EXPECT_TRUE(missedA2.empty());
}

TEST(Ages, AWholeFrameMakesEveryBufferStaleOnce) {
  Ages ages;
  const IRect d = IRect::FromXYWH(0, 0, 10, 10);
  ages.Take(1);
  ages.Take(2);
  ages.Add(std::span(&d, 1), true);
  // A later partial frame must not make the buffers usable again before they are taken.
  ages.Add(std::span(&d, 1), false);
  EXPECT_FALSE(ages.Take(1).second);
  EXPECT_FALSE(ages.Take(2).second);
  ages.Add(std::span(&d, 1), false);
  auto [missed, ok] = ages.Take(1);
  EXPECT_TRUE(ok);
  EXPECT_EQ(missed.size(), 1u);
}

TEST(Ages, AFifthBufferEvictsTheLeastRecentlyTaken) {
  Ages ages;
  std::vector<uint64_t> forgotten;
  ages.Forget = [&](uint64_t id) { forgotten.push_back(id); };
  for (uint64_t id = 1; id <= 4; id++) {
    ages.Take(id);
    ages.Add({}, false);
  }
  ages.Take(1);  // 2 is now the least recently taken
  ages.Add({}, false);
  // Four ids fit. The fifth pushes out 2, and Forget hears of it before Take returns.
  EXPECT_FALSE(ages.Take(5).second);
  EXPECT_EQ(forgotten, std::vector<uint64_t>{2});
  EXPECT_FALSE(ages.Has(2));
  EXPECT_TRUE(ages.Has(1));
  EXPECT_TRUE(ages.Has(5));

  forgotten.clear();
  ages.Reset();
  std::sort(forgotten.begin(), forgotten.end());
  EXPECT_EQ(forgotten, (std::vector<uint64_t>{1, 3, 4, 5}));
  EXPECT_FALSE(ages.Has(1));
  EXPECT_FALSE(ages.Take(1).second);
}

TEST(Part, PaysOnlyBelowHalfTheFrame) {
  struct Case {
    const char* name;
    std::vector<IRect> damage;
    bool pays;
    std::vector<Scissor> rects;
  };
  // The frame has 10000 pixels: 5000 do not pay, 4900 do. Rects is filled either way. Clipping
  // turns x -20 to 10 and y 90 to 130 into 0 to 10 and 90 to 100, and damage wholly outside leaves
  // nothing to draw, which still pays.
  const Case cases[] = {
      {"exactly half", {IRect::FromXYWH(0, 0, 50, 100)}, false, {{0, 0, 50, 100}}},
      {"just under half", {IRect::FromXYWH(0, 0, 49, 100)}, true, {{0, 0, 49, 100}}},
      {"clipped to the frame", {IRect::FromXYWH(-20, 90, 30, 40)}, true, {{0, 90, 10, 100}}},
      {"outside the frame", {IRect::FromXYWH(200, 0, 10, 10)}, true, {}},
  };
  for (const Case& c : cases) {
    Part p;
    EXPECT_EQ(p.Set(c.damage, 100, 100, nullptr), c.pays) << c.name;
    EXPECT_EQ(p.Rects, c.rects) << c.name;
  }
}

TEST(Part, GrowsUntilNothingGrows) {
  // A backdrop at (50, 50, 20, 20) reads 10 pixels around it: touching it
  // grows the damage to all of it, and a second round adds nothing.
  const IRect backdrop = IRect::FromXYWH(40, 40, 40, 40);
  int calls = 0;
  Part::Grow grow = [&](std::vector<IRect> rects) {
    calls++;
    // Iterates over a copy, because push_back may reallocate rects during the loop.
    for (const IRect& r : std::vector<IRect>(rects)) {
      if (r.Overlaps(backdrop)) rects.push_back(backdrop);
    }
    return rects;
  };
  Part p;
  EXPECT_TRUE(p.Set(std::vector<IRect>{IRect::FromXYWH(60, 60, 2, 2)}, 200, 200, grow));
  EXPECT_EQ(p.Rects, (std::vector<Scissor>{Scissor{40, 40, 80, 80}}));
  EXPECT_EQ(calls, 2);
}

TEST(Part, Texts) {
  struct Case {
    std::vector<Scissor> rects;
    const char* want;
  };
  // The pixel count sums the areas, 30×10 plus 10×10, while the size describes the box around
  // both, x 10 to 110 and y 5 to 30.
  const Case cases[] = {
      {{}, "0×0 at 0,0"},
      {{{10, 20, 40, 30}}, "30×10 at 10,20"},
      {{{10, 20, 40, 30}, {100, 5, 110, 15}}, "2 rectangles of 400 pixels in 100×25 at 10,5"},
  };
  for (const Case& c : cases) {
    Part p;
    p.Rects = c.rects;
    EXPECT_EQ(p.String(), c.want);
  }
}

TEST(Pipelines, AnOpDrawnByAnotherPipelineIsDamaged) {
  scene::Scene s = raster::testing::NewScene(200, 100);
  raster::testing::AddFill(s, {10, 10, 30, 30}, scene::Color{40, 110, 220, 255});
  raster::testing::AddFill(s, {100, 10, 30, 30}, scene::Color{220, 40, 40, 255});
  Builder b;
  scene::Differ d;
  Pipelines p;
  const uint64_t plain = 11;
  const uint64_t general = 22;
  // Runs one frame in the order the two trackers need: compare with the previous frame first,
  // remember the new one last. Remembering earlier would compare the frame with itself.
  auto frame = [&](uint64_t pipeline, bool partial) {
    b.Build(s, [](scene::Image&) { return uint64_t{0}; });
    auto [damage, ok] = d.Diff(s);
    std::vector<IRect> out(damage.begin(), damage.end());
    p.Damage(
        b, [&](int) { return pipeline; }, d, &out, partial);
    d.Remember(s);
    p.Remember();
    return out;
  };
  EXPECT_TRUE(frame(plain, true).empty());
  EXPECT_TRUE(frame(plain, true).empty()) << "same pipelines, same pixels";
  // The scene is the same but its pipeline went from 11 to 22, so the bounds of both fills come
  // back as damage.
  std::vector<IRect> moved = frame(general, true);
  std::span<const IRect> bounds = d.Bounds();
  EXPECT_EQ(moved, std::vector<IRect>(bounds.begin(), bounds.end()));
  EXPECT_EQ(moved.size(), 2u);
  EXPECT_TRUE(frame(plain, false).empty()) << "a whole frame adds nothing";
}

}  // namespace
}  // namespace orvo::gpu::metal
