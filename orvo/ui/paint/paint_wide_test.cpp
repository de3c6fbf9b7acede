/*
 * Checks when a painted op or glyph gets an entry in the scene's wide-colour records and which
 * index it carries. Indexes count from 1, with 0 meaning that the 8-bit colours stand alone. The
 * painter has no runtime, as filling boxes and recording colours need just the scene.
 */
#include <gtest/gtest.h>

#include "orvo/internal/scene/scene.h"
#include "orvo/ui/paint/paint.h"

namespace orvo::ui {
namespace {

class PaintWideTest : public ::testing::Test {
 protected:
  // Fills a box in colour c and answers the op's record index.
  uint16_t fillWith(Color c) {
    p.Fill({0, 0, 10, 10}, c, 0);
    return s.Ops.back().Wide;
  }

  scene::Scene s;
  Painter p{nullptr, s, 1};
};

TEST_F(PaintWideTest, ConsecutiveFillsShareARecord) {
  Color red = fromWide(1.2, 0, 0);
  Color green = fromWide(0, 1.3, 0);
  ASSERT_TRUE(red.hasWide());
  EXPECT_EQ(fillWith(red), 1);
  EXPECT_EQ(fillWith(red), 1);
  EXPECT_EQ(fillWith(green), 2);
  EXPECT_EQ(fillWith(red), 3) << "only the last record is reused";
  ASSERT_EQ(s.Wide.size(), 3u);
  EXPECT_EQ(s.Wide[0].Set, scene::WideColors::kColor);
  // 1.2 x 8192 = 9830.4 is stored as the whole number 9830, so the value read back is slightly
  // below 1.2.
  EXPECT_FLOAT_EQ(s.Wide[0].Color[0], 9830.0f / 8192);
  EXPECT_FLOAT_EQ(s.Wide[0].Color[3], 1);
  EXPECT_EQ(fillWith(RGBA(10, 20, 30, 255)), 0) << "a plain colour needs no record";
}

TEST_F(PaintWideTest, TransparentWideColoursAddNoRecord) {
  Color clear = fromWide(1.2, 0, 0);
  clear.A = 0;
  EXPECT_EQ(fillWith(clear), 0);
  EXPECT_EQ(p.glyphWide(clear), 0);
  EXPECT_TRUE(s.Wide.empty());
  scene::WideColors set = wideSet(fromWide(1.2, 0, 0), RGBA(1, 2, 3, 255), clear);
  EXPECT_EQ(set.Set, scene::WideColors::kColor);
  EXPECT_EQ(set.Color2, (scene::Float4{}));
}

TEST_F(PaintWideTest, TheLastRecordIsThe65535th) {
  // Filling the list directly leaves one free place, whose index is the largest a uint16_t holds.
  for (size_t i = 0; i < scene::Scene::kMaxWide - 1; i++) {
    scene::WideColors w;
    w.Set = scene::WideColors::kColor;
    w.Color = {static_cast<float>(i), 0, 0, 1};
    s.Wide.push_back(w);
  }
  EXPECT_EQ(fillWith(fromWide(1.2, 0, 0)), 65535);
  EXPECT_EQ(fillWith(fromWide(1.2, 0, 0)), 65535) << "reusing the last still works";
  EXPECT_EQ(fillWith(fromWide(0, 1.3, 0)), 0) << "the op falls back to its 8-bit colours";
  EXPECT_EQ(p.glyphWide(fromWide(0, 0, 1.4)), 0);
}

TEST_F(PaintWideTest, BordersAndGlyphsCarryTheirRecords) {
  Color wide = fromWide(-0.1, 0.9, 0.2);
  // Just the border is wide, so the fill's slot stays unset.
  p.fill({0, 0, 10, 10}, 1, {}, RGBA(0, 0, 0, 255), wide);
  EXPECT_EQ(s.Ops.back().Wide, 1);
  EXPECT_EQ(s.Wide[0].Set, scene::WideColors::kBorder);
  // The same colour now sits in the fill slot, so the border's record does not match and a second
  // is added.
  EXPECT_EQ(p.glyphWide(wide), 2);
  EXPECT_EQ(p.glyphWide(wide), 2);
  EXPECT_EQ(p.glyphWide(RGBA(0, 0, 0, 255)), 0);
}

}  // namespace
}  // namespace orvo::ui
