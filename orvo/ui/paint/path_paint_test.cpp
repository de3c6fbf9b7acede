#include "orvo/ui/paint/path_paint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <set>
#include <utility>

#include "orvo/internal/scene/atlas.h"
#include "orvo/internal/scene/scene.h"
#include "orvo/ui/core/frame_test_support.h"
#include "orvo/ui/layout/layout_test_support.h"
#include "orvo/ui/paint/paint.h"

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
      ++h.rt.paints;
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

TEST(PathPaint, AFullAtlasTilesBigPathsForAWhile) {
  // The 1501-px mask does not fit the first atlas: the paint records the
  // refusal, and the repaint after making room (and the next paints) cut it
  // into tiles instead of asking for one big slot again.
  pathPainter t;
  t.frame([&] { t.p.FillPath(rect(0, 0, 1500, 1500), kBlack); });
  ASSERT_EQ(t.h.rt.paints, 2u);
  EXPECT_EQ(t.h.rt.paths->crowded, 1 + kCrowdedPaints);
  ASSERT_EQ(t.s.Glyphs.size(), 9u);
  for (const scene::Glyph& g : t.s.Glyphs) EXPECT_LE(g.W, kPathTile);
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

// Coverage computed independently of the rasteriser: each outline polygon
// is clipped to the pixel's square and the signed areas of the pieces are
// summed (the integral of the winding number over the pixel), then folded
// by the rule as the rasteriser folds its sums.
struct refPoly {
  std::vector<vec::point> pts;
  double left = 0, top = 0, right = 0, bottom = 0;
};

std::vector<refPoly> refPolys(std::vector<std::vector<vec::point>> polys) {
  std::vector<refPoly> out;
  for (auto& pts : polys) {
    refPoly& r = out.emplace_back();
    r.left = r.right = pts[0].x;
    r.top = r.bottom = pts[0].y;
    for (vec::point p : pts) {
      r.left = std::min(r.left, p.x);
      r.right = std::max(r.right, p.x);
      r.top = std::min(r.top, p.y);
      r.bottom = std::max(r.bottom, p.y);
    }
    r.pts = std::move(pts);
  }
  return out;
}

// The signed area of poly clipped to the unit square at (px, py).
double clippedArea(const std::vector<vec::point>& poly, double px, double py) {
  std::vector<vec::point> in = poly;
  std::vector<vec::point> out;
  // Keep the side where sign * (coordinate - edge) >= 0, for x then y.
  const struct {
    bool y;
    double edge;
    double sign;
  } sides[] = {{false, px, 1}, {false, px + 1, -1}, {true, py, 1}, {true, py + 1, -1}};
  for (const auto& side : sides) {
    out.clear();
    auto dist = [&](vec::point p) { return side.sign * ((side.y ? p.y : p.x) - side.edge); };
    for (size_t i = 0; i < in.size(); ++i) {
      vec::point a = in[i];
      vec::point b = in[(i + 1) % in.size()];
      double da = dist(a), db = dist(b);
      if (da >= 0) out.push_back(a);
      if ((da >= 0) != (db >= 0)) {
        double t = da / (da - db);
        out.push_back({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)});
      }
    }
    std::swap(in, out);
    if (in.empty()) return 0;
  }
  double area = 0;
  for (size_t i = 0; i < in.size(); ++i) {
    vec::point a = in[i];
    vec::point b = in[(i + 1) % in.size()];
    area += a.x * b.y - b.x * a.y;
  }
  return area / 2;
}

double pixelCoverage(const std::vector<refPoly>& polys, int px, int py, bool evenOdd) {
  double sum = 0;
  for (const refPoly& r : polys) {
    if (r.right <= px || r.left >= px + 1 || r.bottom <= py || r.top >= py + 1) continue;
    sum += clippedArea(r.pts, px, py);
  }
  double v = std::fabs(sum);
  if (!evenOdd) return std::min(v, 1.0);
  v = std::fmod(v, 2.0);
  return v > 1 ? 2 - v : v;
}

TEST(PathPaint, CoverageMatchesClippedPolygonAreas) {
  struct Case {
    const char* name;
    std::function<void(Path&)> build;
    float width;  // 0: a fill
  };
  auto zigzag = [](Path& p) { p.MoveTo(6, 30).LineTo(18, 8).LineTo(30, 28).LineTo(41.3f, 12.6f); };
  Case cases[] = {
      {"butt cap",
       [&](Path& p) {
         zigzag(p);
         p.Cap(kCapButt);
       },
       5},
      {"round cap and join", [&](Path& p) { zigzag(p); }, 5},
      {"square cap",
       [&](Path& p) {
         zigzag(p);
         p.Cap(kCapSquare);
       },
       5},
      {"miter under its limit",
       [&](Path& p) {
         zigzag(p);
         p.Join(kJoinMiter);
       },
       4.5f},
      {"miter over its limit",
       [](Path& p) { p.MoveTo(4, 10).LineTo(40, 14).LineTo(4, 20).Join(kJoinMiter); }, 4},
      {"bevel",
       [&](Path& p) {
         zigzag(p);
         p.Join(kJoinBevel);
       },
       6},
      {"dashes across the closing point",
       [](Path& p) {
         p.Circle(22, 22, 14.3f).Cap(kCapButt).Dash(std::array<float, 2>{9, 4}, 0);
       },
       3.5f},
      {"trimmed stroke", [](Path& p) { p.Circle(22, 22, 15).Trim(0.1f, 0.65f); }, 4},
      {"curved fill", [](Path& p) { p.MoveTo(5, 5).CubeTo(40, 0, 0, 40, 40, 38).Close(); }, 0},
      {"even-odd overlap",
       [](Path& p) { p.Circle(16, 18, 11.2f).Circle(27.4f, 22, 11).FillRule(kFillEvenOdd); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pathPainter t;
    Path path;
    c.build(path);
    if (c.width > 0) {
      t.p.StrokePath(path, c.width, kBlack);
    } else {
      t.p.FillPath(path, kBlack);
    }
    ASSERT_EQ(t.s.Glyphs.size(), 1u);
    const scene::Glyph& g = t.s.Glyphs[0];
    pathScratch& ps = *t.h.rt.paths;
    std::vector<std::vector<vec::point>> polys;
    if (c.width > 0) {
      for (size_t i = 0; i < ps.stroke.outline.len(); ++i) {
        std::span<const vec::point> poly = ps.stroke.outline.poly(i);
        polys.emplace_back(poly.begin(), poly.end());
      }
    } else {
      for (size_t i = 0; i < ps.flat.subpaths(); ++i) {
        auto& poly = polys.emplace_back();
        for (scene::Vec2 p : ps.flat.subpath(i)) poly.push_back({p.X - g.X, p.Y - g.Y});
      }
    }
    std::vector<refPoly> ref = refPolys(std::move(polys));
    int worst = 0;
    for (int y = 0; y < static_cast<int>(g.H); ++y) {
      for (int x = 0; x < static_cast<int>(g.W); ++x) {
        double want = 255 * pixelCoverage(ref, x, y, ps.flat.evenOdd);
        worst = std::max(worst, static_cast<int>(std::abs(t.atlasAt(g, x, y) - want) + 0.5));
      }
    }
    EXPECT_LE(worst, 2);
  }
}

}  // namespace
}  // namespace orvo::ui
