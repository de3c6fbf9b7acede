#include "orvo/ui/path_paint.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <set>
#include <utility>

#include "orvo/internal/scene/scene.h"
#include "orvo/ui/frame_test_support.h"
#include "orvo/ui/layout_test_support.h"
#include "orvo/ui/paint.h"

namespace orvo::ui {
namespace {

const Color kBlack = RGBA(0, 0, 0, 255);

struct pathPainter {
  layoutHarness h;
  scene::Scene s;
  Painter p{&h.rt, s, 1};
  pathPainter() { p.clip = {0, 0, 3000, 3000}; }

  // Paints with fn as a frame does: when the atlas ran out of room, it is
  // made roomier and the painting done again.
  void frame(const std::function<void()>& fn) {
    h.sys->BeginFrame();
    for (int paints = 1;; ++paints) {
      s.Ops.clear();
      s.Glyphs.clear();
      fn();
      if (!h.sys->Full() || paints == 3) break;
      h.sys->MakeRoom();
    }
  }

  uint8_t atlasAt(const scene::Glyph& g, int x, int y) const {
    const scene::Atlas& atlas = *h.sys->MaskAtlas;
    return atlas.Pix[static_cast<size_t>(g.V + y) * atlas.W + g.U + x];
  }
  // Distinct atlas rectangles among the glyphs.
  size_t masks() const {
    std::set<std::pair<int, int>> at;
    for (const scene::Glyph& g : s.Glyphs) at.insert({g.U, g.V});
    return at.size();
  }
};

Path rect(float x, float y, float w, float h) {
  Path p;
  p.MoveTo(x, y).LineTo(x + w, y).LineTo(x + w, y + h).LineTo(x, y + h).Close();
  return p;
}

TEST(PathPaint, WholePixelMovesShareOneMask) {
  pathPainter t;
  t.p.FillPath(rect(10.25f, 10, 100, 100), kBlack);
  t.p.FillPath(rect(213.25f, 57, 100, 100), RGBA(200, 0, 0, 255));  // colour is not in the key
  // A sub-quarter-pixel shift snaps onto the same mask too.
  t.p.FillPath(rect(10.26f, 400, 100, 100), kBlack);
  ASSERT_EQ(t.s.Glyphs.size(), 3u);
  EXPECT_EQ(t.masks(), 1u);
  EXPECT_EQ(t.s.Glyphs[1].X - t.s.Glyphs[0].X, 203);
  EXPECT_EQ(t.s.Glyphs[1].Y - t.s.Glyphs[0].Y, 47);
  EXPECT_EQ(t.s.Glyphs[1].Color.R, 200);
  ASSERT_EQ(t.s.Ops.size(), 3u);
  EXPECT_EQ(t.s.Ops[0].Kind, scene::OpKind::kGlyphs);
  // A quarter-pixel left edge: the mask's first column is three quarters
  // covered.
  const scene::Glyph& g = t.s.Glyphs[0];
  EXPECT_EQ(g.X, 10);
  EXPECT_EQ(t.atlasAt(g, 0, 50), 191);
  EXPECT_EQ(t.atlasAt(g, 1, 50), 255);
  EXPECT_EQ(t.atlasAt(g, 100, 50), 64);
}

TEST(PathPaint, RulesAndStrokesAreSeparateMasks) {
  pathPainter t;
  Path p = rect(10, 10, 20, 20);
  t.p.FillPath(p, kBlack);
  p.FillRule(kFillEvenOdd);
  t.p.FillPath(p, kBlack);
  t.p.StrokePath(p, 2, kBlack);
  t.p.StrokePath(p, 3, kBlack);
  EXPECT_EQ(t.masks(), 4u);
}

TEST(PathPaint, OpacityScalesTheGlyphAlpha) {
  pathPainter t;
  t.p.opacity = 0.5f;
  t.p.FillPath(rect(0, 0, 10, 10), kBlack);
  ASSERT_EQ(t.s.Glyphs.size(), 1u);
  EXPECT_EQ(t.s.Glyphs[0].Color.A, 128);
}

TEST(PathPaint, StrokesThatDrawNothing) {
  pathPainter t;
  Path line;
  line.MoveTo(10, 10).LineTo(50, 10);
  t.p.StrokePath(line, 0, kBlack);
  t.p.StrokePath(line, -2, kBlack);
  // Trimmed to nothing: the round cap fades out, the butt cap has no outline.
  Path trimmed = line;
  trimmed.Trim(0.5f, 0.5f);
  t.p.StrokePath(trimmed, 4, kBlack);
  trimmed.Cap(kCapButt);
  t.p.StrokePath(trimmed, 4, kBlack);
  EXPECT_TRUE(t.s.Glyphs.empty());
  EXPECT_TRUE(t.s.Ops.empty());
  // A trim shorter than the width fades in with its length: 2 of 4 px.
  Path opening = line;
  opening.Trim(0, 0.05f);
  t.p.StrokePath(opening, 4, kBlack);
  ASSERT_EQ(t.s.Glyphs.size(), 1u);
  EXPECT_EQ(t.s.Glyphs[0].Color.A, 128);
}

TEST(PathPaint, MaskBoxFollowsTheReach) {
  // A square cap sticks out √2·hw past the ends: hw 2 from x 10..30 gives
  // origin floor(10 − 2.83) = 7 and width ceil(30 + 2.83 − 7) + 1 = 27.
  pathPainter t;
  Path line;
  line.MoveTo(10, 10).LineTo(30, 10).Cap(kCapSquare);
  t.p.StrokePath(line, 4, kBlack);
  ASSERT_EQ(t.s.Glyphs.size(), 1u);
  EXPECT_EQ(t.s.Glyphs[0].X, 7);
  EXPECT_EQ(t.s.Glyphs[0].W, 27);
  EXPECT_EQ(t.s.Glyphs[0].Y, 7);
}

TEST(PathPaint, LargeCircleIsTiledWithSharedInteriors) {
  // A circle 4000 px across at scale 2: a 4001-px mask box cut into 8 x 8
  // tiles of 511.
  pathPainter t;
  t.p.scale = 2;
  Path c;
  c.Circle(1000, 1000, 1000);
  t.frame([&] { t.p.FillPath(c, kBlack); });
  ASSERT_FALSE(t.s.Glyphs.empty());
  std::set<std::pair<int, int>> solid;
  std::set<std::pair<int, int>> tiles;
  for (const scene::Glyph& g : t.s.Glyphs) {
    EXPECT_LE(g.W, kPathTile);
    EXPECT_LE(g.H, kPathTile);
    auto col = static_cast<int>(g.X) / kPathTile;
    auto row = static_cast<int>(g.Y) / kPathTile;
    EXPECT_TRUE(tiles.insert({col, row}).second);
    // Tile (3, 3) spans 1533..2044 each way: wholly inside.
    if (col >= 2 && col <= 5 && row >= 2 && row <= 5) {
      solid.insert({g.U, g.V});
      EXPECT_EQ(t.atlasAt(g, 0, 0), 255);
      EXPECT_EQ(t.atlasAt(g, 510, 510), 255);
    }
  }
  EXPECT_EQ(solid.size(), 1u);  // sixteen interior tiles, one mask
  // The corner tiles lie wholly outside the circle.
  for (std::pair<int, int> corner : {std::pair{0, 0}, {7, 0}, {0, 7}, {7, 7}})
    EXPECT_FALSE(tiles.contains(corner)) << corner.first << "," << corner.second;
  EXPECT_TRUE(tiles.contains({0, 3}));  // an edge tile
  ASSERT_EQ(t.s.Ops.size(), 1u);
}

TEST(PathPaint, HugePathsAreAlwaysTiled) {
  pathPainter t;
  t.p.clip = {0, 0, 1000, 100};
  t.frame([&] { t.p.FillPath(rect(0, 0, 5000, 10), kBlack); });
  // Only the visible columns of the 5002-px-wide mask are drawn.
  ASSERT_EQ(t.s.Glyphs.size(), 2u);
  for (const scene::Glyph& g : t.s.Glyphs) EXPECT_LE(g.W, kPathTile);
  // Beyond the largest box a side nothing is drawn.
  t.p.FillPath(rect(0, 0, 5e6f, 10), kBlack);
  EXPECT_EQ(t.s.Glyphs.size(), 2u);
}

TEST(PathPaint, GradientOpsCarryTheirBox) {
  pathPainter t;
  LinearGradient g{RGBA(255, 0, 0, 255), RGBA(0, 0, 255, 255), 90};
  t.p.FillPathGradient(rect(10, 20, 30, 40), g);
  ASSERT_EQ(t.s.Ops.size(), 1u);
  EXPECT_EQ(t.s.Ops[0].Rect, (scene::Rect{10, 20, 30, 40}));
  EXPECT_NE(t.s.Ops[0].Paint, scene::PaintKind{});
  ASSERT_EQ(t.s.Glyphs.size(), 1u);
  EXPECT_EQ(t.s.Glyphs[0].Color.R, 255);
}

struct gpuHost : frametest::recordingHost {
  bool accelerated() override { return true; }
};

TEST(StrokePolyline, ChoosesItsRoute) {
  struct Case {
    const char* name;
    bool gpu;
    std::vector<Point> points;
    float width;
    Color colour;
    size_t fills, glyphOps;
  };
  const Color half = RGBA(0, 0, 0, 128);
  std::vector<Point> three{{10, 10}, {40, 10}, {40, 40}};
  std::vector<Point> two{{10, 10}, {40, 40}};
  Case cases[] = {
      {"no width", true, three, 0, kBlack, 0, 0},
      {"transparent", true, three, 2, RGBA(0, 0, 0, 0), 0, 0},
      {"translucent three points", true, three, 2, half, 0, 1},
      {"opaque on the GPU", true, three, 2, kBlack, 2, 0},
      {"two points on the GPU", true, two, 2, half, 1, 0},
      {"software", false, three, 2, kBlack, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pathPainter t;
    gpuHost gpu;
    if (c.gpu) t.h.rt.host = &gpu;
    t.p.StrokePolyline(c.points, c.width, c.colour);
    size_t fills = 0, glyphOps = 0;
    for (const scene::Op& op : t.s.Ops) {
      if (op.Kind == scene::OpKind::kFill) ++fills;
      if (op.Kind == scene::OpKind::kGlyphs) ++glyphOps;
    }
    EXPECT_EQ(fills, c.fills);
    EXPECT_EQ(glyphOps, c.glyphOps);
    t.h.rt.host = nullptr;
  }
}

TEST(StrokePolyline, CapsulesFollowTheirSegments) {
  pathPainter t;
  gpuHost gpu;
  t.h.rt.host = &gpu;
  std::array<Point, 2> pts{Point{10, 10}, Point{10, 30}};
  t.p.StrokePolyline(pts, 4, kBlack);
  ASSERT_EQ(t.s.Ops.size(), 1u);
  const scene::Op& op = t.s.Ops[0];
  EXPECT_EQ(op.Rect, (scene::Rect{-2, -2, 24, 4}));
  EXPECT_EQ(op.Radii, (scene::Radii{2, 2, 2, 2}));
  // The capsule's axis runs down from (10, 10).
  scene::Vec2 end = op.Transform.Point(20, 0);
  EXPECT_NEAR(end.X, 10, 1e-4);
  EXPECT_NEAR(end.Y, 30, 1e-4);
  t.h.rt.host = nullptr;
}

TEST(PathPaint, WaveStrokesAWavyUnderline) {
  pathPainter t;
  installWave();
  ASSERT_TRUE(stages().wave);
  stages().wave(t.p, 10, 40, 20, 2, kBlack);
  ASSERT_EQ(t.s.Glyphs.size(), 1u);
  // 30 px at thickness 2: 20 segments about the axis 21.5, amplitude 1.5,
  // stroked 2 wide: the mask spans rows 19..24 or so.
  const flatPath& fp = t.h.rt.paths->flat;
  ASSERT_EQ(fp.subpaths(), 1u);
  EXPECT_EQ(fp.subpath(0).size(), 21u);
  EXPECT_LE(t.s.Glyphs[0].Y, 19);
  EXPECT_GE(t.s.Glyphs[0].Y + t.s.Glyphs[0].H, 24);
}

}  // namespace
}  // namespace orvo::ui
