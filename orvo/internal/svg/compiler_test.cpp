/*
 * Feeds small SVG texts through the XML reader and the compiler, then checks the render tree that
 * comes out: path geometry, paints, clips, masks, flags and size budgets. Where pixels show the
 * outcome better, as with mutual use references and symbols, the text is drawn and single pixels
 * are read. Most tests go through compile(), whose results are kept for good, and then look at one
 * child of the root through first() or last(). Both helpers need a root that has at least one
 * child.
 */
#include "orvo/internal/svg/compiler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>

#include "orvo/internal/svg/dom.h"
#include "orvo/internal/svg/svg_test_support.h"

namespace orvo::svg {
namespace {

// Compiles text; the result stays alive for the rest of the test program so
// that references into its tree stay valid.
const compiled& compile(const std::string& text) {
  // A deque that grows at its end leaves its elements where they are, so references from earlier
  // calls survive later ones. A vector would move them and break any test that holds two nodes at
  // once.
  static std::deque<compiled>* kept = new std::deque<compiled>();
  base::Result<dom> d = parseXML(text);
  EXPECT_TRUE(d) << d.error().Message();
  compiler c(*d->root);
  return kept->emplace_back(c.doc());
}

// The root's only child, which must exist.
const node& first(const compiled& c) {
  EXPECT_NE(c.root, nullptr);
  EXPECT_FALSE(c.root->kids.empty());
  return *c.root->kids.at(0);
}

// Used where the document has to hold other drawn elements ahead of the one under test.
const node& last(const compiled& c) {
  EXPECT_FALSE(c.root->kids.empty());
  return *c.root->kids.back();
}

TEST(Compiler, RectGeometry) {
  // A rect with a zero side leaves no node at all, rather than a node with an empty path.
  EXPECT_TRUE(compile("<svg><rect width='0' height='5'/></svg>").root->kids.empty());
  // With no ry given, the vertical radius follows rx and is then cut to half the height, 4 / 2 =
  // 2. The horizontal radius 5 is within half the width, 10, and stays.
  const node& n = first(compile("<svg><rect width='20' height='4' rx='5'/></svg>"));
  ASSERT_NE(n.shape, nullptr);
  // Radii 5 and 2: the first corner cubic ends at (20, 2).
  const vec::path& p = n.shape->path;
  // The two ops before the cubic take one point each, so the cubic owns points 2 to 4 and point 4
  // is where it ends.
  ASSERT_EQ(p.ops[2], vec::PathOp::kCubic);
  EXPECT_EQ(p.pts[4].x, 20);
  EXPECT_EQ(p.pts[4].y, 2);
  EXPECT_EQ(p.pts[0].x, 5);
}

TEST(Compiler, CircleRadiusPercentageUsesTheNormalisedDiagonal) {
  // On a square view box the diagonal sqrt((100² + 100²) / 2) is 100, so 50% gives radius 50 and a
  // box 100 wide.
  const node& square = first(compile("<svg viewBox='0 0 100 100'><circle r='50%'/></svg>"));
  EXPECT_DOUBLE_EQ(square.bbox.w, 100);
  const node& wide = first(compile("<svg viewBox='0 0 100 50'><circle r='50%'/></svg>"));
  // Here the diagonal is sqrt((10000 + 2500) / 2), about 79.06, and the radius half of that, about
  // 39.53. Taking the percentage of the width or the height alone would give 50 or 25.
  EXPECT_NEAR(wide.bbox.w / 2, std::sqrt((100.0 * 100 + 50 * 50) / 2) / 2, 1e-9);
}

TEST(Compiler, PolylinesAndPolygons) {
  // The trailing 7 has no partner and is dropped, which leaves two points: one move and one line.
  const node& line = first(compile("<svg><polyline points='0 0 10 0 7'/></svg>"));
  EXPECT_EQ(line.shape->path.ops.size(), 2u);
  const node& tri = first(compile("<svg><polygon points='0,0 10,0 5,5'/></svg>"));
  EXPECT_EQ(tri.shape->path.ops.back(), vec::PathOp::kClose);
  // A move, two lines and the close. The closing edge back to the first point is not a line of its
  // own.
  EXPECT_EQ(tri.shape->path.ops.size(), 4u);
  EXPECT_TRUE(compile("<svg><polygon points=''/></svg>").root->kids.empty());
}

TEST(Compiler, UseRecursionYieldsNothing) {
  // The use sits inside the group it names. It is dropped while the rect beside it stays, so the
  // group keeps one child.
  compiled own = compile("<svg><g id='a'><rect width='1' height='1'/><use href='#a'/></g></svg>");
  const node& g = first(own);
  EXPECT_EQ(g.kids.size(), 1u);
  // A uses B, B uses A: A and B drawn once each.
  Pixels p = render(
      "<svg width='4' height='1'><defs><g id='A'><rect width='1' height='1'/><use href='#B'/></g>"
      "<g id='B'><rect x='1' width='1' height='1' fill='red'/><use href='#A' x='2'/></g></defs>"
      "<use href='#A'/></svg>",
      4, 1);
  EXPECT_EQ(p.at(0, 0), 0x000000FFu);
  EXPECT_EQ(p.at(1, 0), 0xFF0000FFu);
  // B's use of A is shifted by 2, so a second drawing of A would land on this pixel. It stays
  // empty because A is already being expanded at that point.
  EXPECT_EQ(p.at(2, 0), 0u);
}

TEST(Compiler, SymbolIsScaledAndClipped) {
  // The 24-unit view box fills 48 pixels, a scale of 2 from (8, 8). The rect would cover x from 8
  // - 20 = -12 to 8 + 60 = 68, but the symbol's own box clips it to 8..56. Its height of 12
  // becomes 24, so it ends at y = 32.
  Pixels p = render(
      "<svg width='64' height='64'><symbol id='s' viewBox='0 0 24 24'><rect x='-10' width='40' "
      "height='12' "
      "fill='red'/></symbol><use href='#s' x='8' y='8' width='48' height='48'/></svg>",
      64, 64);
  EXPECT_EQ(p.at(8, 8), 0xFF0000FFu);
  EXPECT_EQ(p.at(55, 31), 0xFF0000FFu);
  EXPECT_EQ(p.at(55, 32), 0u);
  EXPECT_EQ(p.at(7, 8), 0u);
  EXPECT_EQ(p.at(56, 8), 0u);
}

TEST(Compiler, GradientReferencesAndFocus) {
  // The radial gradient has no stops, spread or units of its own and takes all three through href
  // from the linear one.
  compiled c = compile(
      "<svg><linearGradient id='l' x1='3' spreadMethod='reflect' gradientUnits='userSpaceOnUse'>"
      "<stop offset='0.5'/><stop offset='0.2'/><stop offset='80%'/></linearGradient>"
      "<radialGradient id='r' href='#l' fx='1000'/>"
      "<rect width='10' height='10' fill='url(#r)'/></svg>");
  const node& n = first(c);
  const gradient* g = n.shape->fill.grad;
  ASSERT_NE(g, nullptr);
  EXPECT_TRUE(g->radial);
  EXPECT_EQ(g->spread, Spread::kReflect);
  EXPECT_FALSE(g->bbox);
  ASSERT_EQ(g->stops.size(), 3u);
  // Offsets may not fall: the second stop's 0.2 is raised to the 0.5 before it, while 80% is
  // already higher and reads as 0.8.
  EXPECT_EQ(g->stops[1].offset, 0.5);
  EXPECT_EQ(g->stops[2].offset, 0.8);
  // Not the linear gradient's x1; the default centre of the viewport.
  EXPECT_EQ(g->cx, 150);
  // The focus asked for, x = 1000, lies far outside the circle. It is pulled in to just short of
  // the edge, at 0.999 of the radius.
  EXPECT_NEAR(std::hypot(g->fx - g->cx, g->fy - g->cy), 0.999 * g->r, 1e-9);
}

TEST(Compiler, PaintFallbacks) {
  // Three outcomes for a url() paint with a fallback. A gradient that exists but has no stops
  // paints nothing and ignores the fallback; an unknown id uses the fallback; an id that names
  // something other than a gradient counts as unknown.
  const node& noStops = first(compile(
      "<svg><linearGradient id='g'/><rect width='1' height='1' fill='url(#g) red'/></svg>"));
  EXPECT_EQ(noStops.shape->fill.kind, PaintKind::kNone);
  const node& missing =
      first(compile("<svg><rect width='1' height='1' fill='url(#nope) red'/></svg>"));
  EXPECT_EQ(missing.shape->fill.kind, PaintKind::kColor);
  EXPECT_EQ(missing.shape->fill.color.r, 1);
  const node& notGradient =
      first(compile("<svg><rect id='x' width='1' height='1' fill='url(#x) currentColor'/></svg>"));
  EXPECT_EQ(notGradient.shape->fill.kind, PaintKind::kCurrent);
}

TEST(Compiler, DocumentColorResolvesCurrentColor) {
  // With a color property in force, currentColor turns into that colour during compilation, so the
  // document does not ask for the caller's colour. Without one, the stop stays open and marks the
  // whole document as needing it.
  compiled set =
      compile("<svg color='blue'><rect width='1' height='1' fill='currentColor'/></svg>");
  EXPECT_FALSE(set.current);
  EXPECT_EQ(first(set).shape->fill.color.b, 1);
  compiled unset = compile(
      "<svg><linearGradient id='g'><stop stop-color='currentColor'/></linearGradient>"
      "<rect width='1' height='1' fill='url(#g)'/></svg>");
  EXPECT_TRUE(unset.current);
  EXPECT_TRUE(first(unset).shape->fill.grad->stops[0].current);
}

TEST(Compiler, SwitchTakesTheFirstEligibleChild) {
  // The title is not drawable and the rect asks for an extension, so both are passed over. The
  // circle wins with a width of 2 · 2 = 4; the last rect would have given 3.
  const node& n = first(
      compile("<svg><switch><title>t</title><rect requiredExtensions='x' width='1' height='1'/>"
              "<circle r='2'/><rect width='3' height='3'/></switch></svg>"));
  ASSERT_EQ(n.kids.size(), 1u);
  EXPECT_DOUBLE_EQ(n.kids[0]->bbox.w, 4);
}

TEST(Compiler, ClipPathsAndMasks) {
  const node& grouped =
      first(compile("<svg><clipPath id='c'><g><rect width='5' height='5'/></g></clipPath>"
                    "<rect width='5' height='5' clip-path='url(#c)'/></svg>"));
  ASSERT_NE(grouped.clip, nullptr);
  // A group inside a clipPath contributes nothing, yet the clip stays attached with no shapes.
  // Dropping the clip instead would leave the rect drawn whole.
  EXPECT_TRUE(grouped.clip->kids.empty());
  EXPECT_TRUE(grouped.flat);
  const node& used = last(compile(
      "<svg><rect id='r' width='2' height='2'/><clipPath id='c' clipPathUnits='objectBoundingBox' "
      "clip-path='url(#c)'><use href='#r' x='3' y='4'/></clipPath><rect width='5' height='5' "
      "clip-path='url(#c)'/></svg>"));
  ASSERT_NE(used.clip, nullptr);
  const clipDef& c = *used.clip;
  EXPECT_TRUE(c.bbox);
  // The clip path names itself as its own clip; that reference is cut, so walking the clip chain
  // ends.
  EXPECT_EQ(c.clip, nullptr);
  ASSERT_EQ(c.kids.size(), 1u);
  // The x and y of the use end up as the translation of the child's matrix.
  EXPECT_EQ(c.kids[0]->m.e, 3);
  EXPECT_EQ(c.kids[0]->m.f, 4);
  const node& masked =
      first(compile("<svg><mask id='m'/><rect width='5' height='5' mask='url(#m)'/></svg>"));
  ASSERT_NE(masked.mask, nullptr);
  EXPECT_TRUE(masked.mask->units);
  // With no region given, the mask reaches a tenth of the box beyond each side: it starts at -0.1
  // and is 1.2 wide.
  EXPECT_DOUBLE_EQ(masked.mask->region.x, -0.1);
  EXPECT_DOUBLE_EQ(masked.mask->region.w, 1.2);
}

TEST(Compiler, SingleAndFlat) {
  compiled c = compile(
      "<svg><rect width='1' height='1' opacity='0.5'/><rect width='1' height='1' stroke='red'/>"
      "<g><rect width='1' height='1'/></g><g><rect width='1' height='1'/><rect width='1' "
      "height='1'/></g>"
      "</svg>");
  ASSERT_EQ(c.root->kids.size(), 4u);
  EXPECT_TRUE(c.root->kids[0]->single);
  // The default fill and the red stroke are two paints on one shape, so the rect is not single.
  // The group after it is, because its only child is.
  EXPECT_FALSE(c.root->kids[1]->single);
  EXPECT_TRUE(c.root->kids[2]->single);
  EXPECT_FALSE(c.root->kids[3]->single);
  EXPECT_FALSE(c.root->kids[3]->flat);
}

TEST(Compiler, HiddenAndUnknownElements) {
  compiled c = compile(
      "<svg><rect width='1' height='1' visibility='hidden'/><g visibility='hidden'><rect width='1' "
      "height='1' visibility='visible'/></g><text>x</text><g/><rect width='1' height='1' "
      "display='none'/></svg>");
  // Only the second element leaves a node. Visibility is inherited but can be turned back on by a
  // child, so the hidden group must still be entered; the text, the empty group and the
  // display='none' rect leave nothing.
  ASSERT_EQ(c.root->kids.size(), 1u);
  EXPECT_EQ(c.root->kids[0]->kids.size(), 1u);
}

TEST(Compiler, BudgetsBoundTheTree) {
  // Ten uses of a use of ten uses ... multiply content past the node budget.
  std::string doc = "<svg><defs><rect id='l0' width='1' height='1'/>";
  // Level 6 stands for 10^6 copies of the rect if every use is followed.
  for (int level = 1; level <= 6; ++level) {
    doc += "<g id='l" + std::to_string(level) + "'>";
    for (int i = 0; i < 10; ++i) doc += "<use href='#l" + std::to_string(level - 1) + "'/>";
    doc += "</g>";
  }
  doc += "</defs><use href='#l6'/></svg>";
  compiled c = compile(doc);
  EXPECT_LE(c.tree->nodes.size(), static_cast<size_t>(kNodeBudget) + 1);
  // Running out of budget cuts the tree short but keeps what was built before.
  EXPECT_FALSE(c.root->kids.empty());

  // A chain of clip paths, each clipped by the next, deeper than the stack
  // could follow, compiles to a bounded chain.
  std::string chain = "<svg>";
  // Each clip names the next, and the last one names an id that does not exist, so the chain has
  // an end.
  for (int i = 0; i < 20000; ++i) {
    chain += "<clipPath id='c" + std::to_string(i) + "' clip-path='url(#c" + std::to_string(i + 1) +
             ")'/>";
  }
  chain += "<rect width='1' height='1' clip-path='url(#c0)'/></svg>";
  compiled deep = compile(chain);
  int length = 0;
  for (const clipDef* d = first(deep).clip; d; d = d->clip) ++length;
  EXPECT_LE(length, kMaxCompileDepth);
}

TEST(Compiler, StrokesThatTakeNothingFromScaleKeepTheirOutline) {
  struct Case {
    const char* element;
    bool keeps;
  };
  // An outline is kept when the stroke is made of straight pieces only: straight segments, mitred
  // or bevelled joins, butt or square caps. Round joins, round caps and circles are curves, and
  // dashes are excluded too. The last two cases have no stroke to outline, either because none is
  // set or because its width is 0.
  const Case cases[] = {
      {"<polygon points='0,0 9,1 4,7' fill='none' stroke='#000'/>", true},
      {"<polyline points='0,0 9,1 4,7' fill='none' stroke='#000' stroke-linejoin='bevel' "
       "stroke-linecap='square'/>",
       true},
      {"<polyline points='0,0 9,1 4,7' fill='none' stroke='#000' stroke-linejoin='round'/>", false},
      {"<polyline points='0,0 9,1 4,7' fill='none' stroke='#000' stroke-linecap='round'/>", false},
      {"<polyline points='0,0 9,1 4,7' fill='none' stroke='#000' stroke-dasharray='2 1'/>", false},
      {"<circle r='4' fill='none' stroke='#000'/>", false},
      {"<polygon points='0,0 9,1 4,7'/>", false},
      {"<polygon points='0,0 9,1 4,7' stroke='#000' stroke-width='0'/>", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.element);
    const node& n = first(compile(std::string("<svg>") + c.element + "</svg>"));
    ASSERT_NE(n.shape, nullptr);
    EXPECT_EQ(n.shape->keepsOutline, c.keeps);
    // Nothing is stroked until a draw needs it.
    EXPECT_EQ(n.shape->outline.len(), 0u);
  }
}

TEST(Compiler, KeptOutlinesStayWithinTheDocumentsBudget) {
  // Each polyline's outline may take sixteen points per point of its path,
  // so the budget holds the first two of these and no more.
  int points = static_cast<int>(kOutlinePointBudget / 16 / 2);
  std::string line = "<polyline fill='none' stroke='#000' points='";
  // The second coordinate rises by one each time, so neighbouring points never coincide.
  for (int i = 0; i < points; ++i) line += std::to_string(i % 7) + "," + std::to_string(i) + " ";
  line += "'/>";
  const compiled& c = compile("<svg>" + line + line + line + "</svg>");
  ASSERT_EQ(c.root->kids.size(), 3u);
  EXPECT_TRUE(c.root->kids[0]->shape->keepsOutline);
  EXPECT_TRUE(c.root->kids[1]->shape->keepsOutline);
  // Budget is spent in document order. The third polyline still compiles to a node with a shape
  // and only loses the right to keep its outline.
  EXPECT_FALSE(c.root->kids[2]->shape->keepsOutline);
}

}  // namespace
}  // namespace orvo::svg
