#include "orvo/internal/svg/renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <vector>

#include "orvo/internal/svg/compiler.h"
#include "orvo/internal/svg/dom.h"
#include "orvo/internal/svg/pixels.h"
#include "orvo/internal/svg/svg_test_support.h"

namespace orvo::svg {
namespace {

std::string doc(const std::string& body, int size = 10) {
  std::string s = std::to_string(size);
  return "<svg width='" + s + "' height='" + s + "'>" + body + "</svg>";
}

TEST(Pixels, Arithmetic) {
  for (uint32_t x : {0u, 1u, 127u, 128u, 254u * 255u, 255u * 255u}) {
    EXPECT_EQ(div255(x), (x + 127) / 255) << x;
  }
  EXPECT_EQ(premul({1, 0.5, 0, 0.5}, 1), (std::array<uint8_t, 4>{128, 64, 0, 128}));
  EXPECT_EQ(premul({1, 1, 1, 1}, 0.5), (std::array<uint8_t, 4>{128, 128, 128, 128}));
  EXPECT_EQ(premul({2, -1, 0, 3}, 1), (std::array<uint8_t, 4>{255, 0, 0, 255}));
  uint8_t d[4] = {0, 0, 255, 255};
  over(d, 128, 0, 0, 128);
  EXPECT_EQ(d[0], 128);
  EXPECT_EQ(d[2], 127);
  EXPECT_EQ(d[3], 255);
}

// The four-at-a-time blend gives over's bytes for every coverage, over
// premultiplied colours and destinations from empty to full and uneven.
TEST(Pixels, OverScaledMatchesOverOfScaledComponents) {
  std::vector<std::array<uint8_t, 4>> colours;
  for (uint32_t a : {0u, 1u, 2u, 127u, 128u, 200u, 254u, 255u}) {
    for (uint32_t r : {0u, a / 3, a / 2, a}) {
      colours.push_back({static_cast<uint8_t>(r), static_cast<uint8_t>(a - r / 2),
                         static_cast<uint8_t>(a / 5), static_cast<uint8_t>(a)});
    }
  }
  for (uint32_t k = 0; k <= 255; ++k) {
    for (const std::array<uint8_t, 4>& c : colours) {
      for (const std::array<uint8_t, 4>& under : colours) {
        std::array<uint8_t, 4> want = under, got = under;
        over(want.data(), div255(k * c[0]), div255(k * c[1]), div255(k * c[2]), div255(k * c[3]));
        overScaled(got.data(), c.data(), k);
        ASSERT_EQ(got, want) << "k " << k << " colour " << int{c[0]} << "," << int{c[3]};
      }
    }
  }
}

// Rectangles that are not on whole pixels take their runs from three rows;
// the same rectangle as a path with one more corner on its top side (which
// deposits nothing) goes the general way, row by row. Both must give the
// same bytes wherever the rectangle lies, whatever its fractions.
TEST(Renderer, TallRectanglesPaintAsTheGeneralPathDoes) {
  struct Case {
    double x, y, w, h;
    int size;
  };
  const Case cases[] = {
      {0.5, 0.5, 39, 39, 40},
      {3.3, 2.7, 10.1, 5.6, 40},
      {3.3, 2, 10.1, 4, 40},
      {7.2, 5.9, 0.3, 20.2, 40},
      {1.1, 3.05, 30, 3.9, 40},
      {1.1, 3.05, 30, 2.9, 40},
      {0.25, 0.999, 12.5, 3.002, 40},
      {-5.5, 4.4, 20, 30, 40},
      {30.6, 10.1, 20, 35, 40},
      {2, 1.0 / 3, 5, 100.0 / 7, 40},
      {0.1, 123.456, 200.7, 150.123, 300},
      {17.75, 0, 0.125, 300, 300},
  };
  for (const Case& c : cases) {
    for (const char* extra : {"", " fill-rule='evenodd' fill-opacity='0.6'"}) {
      char rect[256], path[256];
      std::snprintf(rect, sizeof rect, "<rect x='%.17g' y='%.17g' width='%.17g' height='%.17g'%s/>",
                    c.x, c.y, c.w, c.h, extra);
      std::snprintf(path, sizeof path, "<path d='M%.17g %.17gH%.17gH%.17gV%.17gH%.17gZ'%s/>", c.x,
                    c.y, c.x + c.w / 2, c.x + c.w, c.y + c.h, c.x, extra);
      SCOPED_TRACE(rect);
      Pixels want = render(doc(path, c.size), c.size, c.size);
      Pixels got = render(doc(rect, c.size), c.size, c.size);
      EXPECT_TRUE(got == want);
      // The rectangle is painted, not skipped.
      EXPECT_NE(std::count(got.pix.begin(), got.pix.end(), 0), std::ssize(got.pix));
    }
  }
}

TEST(Renderer, GroupOpacityUsesOneLayer) {
  Pixels group = render(doc("<g opacity='0.5'><rect width='6' height='6' fill='red'/>"
                            "<rect x='3' width='6' height='6' fill='red'/></g>"),
                        10, 10);
  EXPECT_EQ(group.at(1, 1), 0x80000080u);
  EXPECT_EQ(group.at(4, 1), 0x80000080u);
  // Without the group the overlap is darker.
  Pixels shapes = render(doc("<rect width='6' height='6' fill='red' opacity='0.5'/>"
                             "<rect x='3' width='6' height='6' fill='red' opacity='0.5'/>"),
                         10, 10);
  EXPECT_EQ(shapes.at(1, 1), 0x80000080u);
  EXPECT_EQ(shapes.at(4, 1), 0xC00000C0u);
}

TEST(Renderer, DegenerateGradientsPaintTheLastStop) {
  for (const char* g :
       {"<linearGradient id='g' x1='0.5' x2='0.5'>", "<radialGradient id='g' r='0'>"}) {
    std::string end = std::string(g).find("linear") != std::string::npos ? "</linearGradient>"
                                                                         : "</radialGradient>";
    Pixels p =
        render(doc(std::string(g) + "<stop stop-color='red'/><stop offset='1' stop-color='blue'/>" +
                   end + "<rect width='10' height='10' fill='url(#g)'/>"),
               10, 10);
    EXPECT_EQ(p.at(0, 0), 0x0000FFFFu) << g;
    EXPECT_EQ(p.at(9, 9), 0x0000FFFFu) << g;
  }
}

TEST(Renderer, SpreadMethods) {
  // Pixel 15 (centre 15.5, t = 1.55) paints like the pixel whose t is 0.45
  // when reflected, 0.55 when repeated, and like any pixel past the end when
  // padded.
  struct Case {
    const char* spread;
    int likeX;
  };
  for (const Case& c : {Case{"reflect", 4}, Case{"repeat", 5}, Case{"pad", 12}}) {
    Pixels p = render(
        doc(std::string(
                "<linearGradient id='g' gradientUnits='userSpaceOnUse' x2='10' spreadMethod='") +
                c.spread +
                "'><stop stop-color='#000'/><stop offset='1' stop-color='#fff'/></linearGradient>"
                "<rect width='20' height='1' fill='url(#g)'/>",
            20),
        20, 20);
    EXPECT_EQ(p.at(15, 0), p.at(c.likeX, 0)) << c.spread;
    EXPECT_NE(p.at(15, 0), p.at(3, 0)) << c.spread;
  }
}

TEST(Renderer, RadialGradientLeavesUnreachedPixelsAlone) {
  // A focal circle larger than the end circle and outside it: the cone does
  // not pass through the far side.
  Pixels p =
      render(doc("<radialGradient id='g' gradientUnits='userSpaceOnUse' cx='8' cy='5' r='1' fx='2' "
                 "fy='5' fr='1.5'><stop stop-color='red'/><stop offset='1' stop-color='red'/>"
                 "</radialGradient><rect width='10' height='10' fill='url(#g)'/>"),
             10, 10);
  int untouched = 0;
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 10; ++x) untouched += p.at(x, y) == 0;
  }
  EXPECT_GT(untouched, 0);
  EXPECT_LT(untouched, 100);
}

TEST(Renderer, ClipsThatRemoveTheNode) {
  for (const char* clip :
       {"<clipPath id='c' clipPathUnits='objectBoundingBox'><rect width='1' height='1'/>"
        "</clipPath><path d='M0 0 M5 5' stroke='red' stroke-width='4' clip-path='url(#c)'/>",
        "<clipPath id='c'/><rect width='10' height='10' fill='red' clip-path='url(#c)'/>"}) {
    EXPECT_EQ(render(doc(clip), 10, 10), Pixels(10, 10)) << clip;
  }
  Pixels p =
      render(doc("<clipPath id='c' clipPathUnits='objectBoundingBox'><rect width='0.5' height='1'/>"
                 "</clipPath><rect x='2' width='8' height='10' fill='red' clip-path='url(#c)'/>"),
             10, 10);
  EXPECT_EQ(p.at(5, 5), 0xFF0000FFu);
  EXPECT_EQ(p.at(6, 5), 0u);
  EXPECT_EQ(p.at(1, 5), 0u);
}

TEST(Renderer, Masks) {
  const std::string content = "<rect width='10' height='10' fill='red' mask='url(#m)'/>";
  Pixels plain = render(doc("<rect width='10' height='10' fill='red'/>"), 10, 10);
  EXPECT_EQ(render(doc("<mask id='m'><rect width='10' height='10' fill='white'/></mask>" + content),
                   10, 10),
            plain);
  EXPECT_EQ(
      render(doc("<mask id='m' mask-type='alpha'><rect width='10' height='10'/></mask>" + content),
             10, 10),
      plain);
  Pixels half =
      render(doc("<mask id='m' maskUnits='userSpaceOnUse' x='0' y='0' width='5' height='10'>"
                 "<rect width='10' height='10' fill='white'/></mask>" +
                 content),
             10, 10);
  EXPECT_EQ(half.at(4, 4), 0xFF0000FFu);
  EXPECT_EQ(half.at(5, 4), 0u);
  Pixels black = render(
      doc("<mask id='m'><rect width='10' height='10' fill='black'/></mask>" + content), 10, 10);
  EXPECT_EQ(black, Pixels(10, 10));
}

TEST(Renderer, FarCoordinatesSkipTheWholePaint) {
  Pixels p = render(doc("<path d='M0 0 H10 V10 H0 Z M16777216 0 h1 v1 z' fill='red'/>"), 10, 10);
  EXPECT_EQ(p, Pixels(10, 10));
  p = render(doc("<path d='M0 0 H10 V10 H0 Z M16777214 0 h1 v1 z' fill='red'/>"), 10, 10);
  EXPECT_EQ(p.at(5, 5), 0xFF0000FFu);
}

TEST(Renderer, StrokesDashesAndPaintOrder) {
  Pixels p = render(doc("<line x1='0' y1='5' x2='10' y2='5' stroke='red' stroke-width='2' "
                        "stroke-dasharray='2'/>"),
                    10, 10);
  EXPECT_EQ(p.at(0, 4), 0xFF0000FFu);
  EXPECT_EQ(p.at(2, 4), 0u);
  EXPECT_EQ(p.at(4, 5), 0xFF0000FFu);
  Pixels first =
      render(doc("<rect x='2' y='2' width='6' height='6' fill='blue' stroke='red' stroke-width='2' "
                 "paint-order='stroke'/>"),
             10, 10);
  EXPECT_EQ(first.at(2, 2), 0x0000FFFFu);
  EXPECT_EQ(first.at(1, 1), 0xFF0000FFu);
  Pixels normal = render(
      doc("<rect x='2' y='2' width='6' height='6' fill='blue' stroke='red' stroke-width='2'/>"), 10,
      10);
  EXPECT_EQ(normal.at(2, 2), 0xFF0000FFu);
}

// The dash ends one draw of text at w x h pixels makes.
int64_t dashEndsOfDraw(const std::string& text, int w, int h) {
  base::Result<dom> d = parseXML(text);
  EXPECT_TRUE(d);
  if (!d) return -1;
  compiled c = compiler(*d->root).doc();
  renderer r;
  r.resize(w, h);
  r.begin({0, 0, 0, 1});
  std::unique_ptr<layer> root = r.layer(renderer::Purpose::kRoot);
  if (c.root) r.node(*c.root, *root, 1, {});
  return r.dashEnds();
}

std::string tenUses(const char* id) {
  std::string uses;
  for (int i = 0; i < 10; ++i) uses += std::string("<use href='#") + id + "'/>";
  return uses;
}

TEST(Renderer, LayerMarksFollowThePaintedPixels) {
  // A thin ring and a wide bar across several words of marks, in a layer
  // wider than a whole number of words: every painted pixel lies in a
  // marked stretch, the marks stay near what was painted (not the ring's
  // box), and releasing the layer leaves it all clear for the next draw.
  const int side = 1100;
  base::Result<dom> d = parseXML(
      "<svg width='1100' height='1100'><circle cx='550' cy='550' r='500' fill='none' "
      "stroke='#123' stroke-width='3'/><rect x='3.5' y='1090' width='1093' height='4' "
      "fill='#8ab' opacity='0.5'/></svg>");
  ASSERT_TRUE(d);
  compiled c = compiler(*d->root).doc();
  renderer r;
  r.resize(side, side);
  r.begin({0, 0, 0, 1});
  std::unique_ptr<layer> root = r.layer(renderer::Purpose::kRoot);
  r.node(*c.root, *root, 1, {});
  std::vector<uint8_t> marked(static_cast<size_t>(side) * side, 0);
  size_t markedCount = 0;
  root->eachMarked(side, [&](const irect& s) {
    for (int x = s.x0; x < s.x1; ++x) marked[static_cast<size_t>(s.y0) * side + x] = 1;
    markedCount += static_cast<size_t>(s.width());
  });
  size_t painted = 0;
  for (size_t i = 0; i < marked.size(); ++i) {
    if (root->pix.data()[i * 4 + 3] == 0) continue;
    ++painted;
    ASSERT_TRUE(marked[i]) << "pixel " << i % side << "," << i / side;
  }
  EXPECT_GT(painted, 10000u);
  EXPECT_LE(markedCount, 3 * painted);

  layer* kept = root.get();
  r.release(std::move(root));
  std::unique_ptr<layer> again = r.layer(renderer::Purpose::kEffect);
  ASSERT_EQ(again.get(), kept);
  EXPECT_TRUE(again->dirty.empty());
  EXPECT_TRUE(
      std::all_of(again->marks.begin(), again->marks.end(), [](uint64_t m) { return m == 0; }));
  const uint8_t* pix = again->pix.data();
  EXPECT_TRUE(std::all_of(pix, pix + static_cast<size_t>(side) * side * 4,
                          [](uint8_t b) { return b == 0; }));
}

TEST(Renderer, DashesAreMadeOnlyWhereTheStrokeCanShow) {
  // One dashed line 1e50 long, drawn a thousand times through three levels
  // of ten uses: each draw of it dashes only its 32 visible pixels.
  std::string bomb =
      "<svg width='32' height='32'><defs>"
      "<path id='l' d='M0 16H1e50' stroke='#000' stroke-dasharray='1 1'/>"
      "<g id='a'>" +
      tenUses("l") + "</g><g id='b'>" + tenUses("a") + "</g></defs>" + tenUses("b") + "</svg>";
  int64_t made = dashEndsOfDraw(bomb, 32, 32);
  EXPECT_GT(made, 1000 * 16);
  EXPECT_LE(made, 1000 * 20);

  // The same holds far off the picture and under a rotation.
  EXPECT_EQ(dashEndsOfDraw("<svg width='32' height='32'><path d='M0 -1e6H1e50' stroke='red' "
                           "stroke-dasharray='1'/></svg>",
                           32, 32),
            0);
  int64_t rotated = dashEndsOfDraw(
      "<svg width='32' height='32'><path d='M-1e50 -1e50L1e50 1e50' stroke='red' "
      "stroke-dasharray='1' transform='rotate(10 16 16)'/></svg>",
      32, 32);
  EXPECT_GT(rotated, 16);
  EXPECT_LE(rotated, 40);
}

TEST(Renderer, OneDashBudgetServesTheWholeDraw) {
  // Each stroke makes 50,000 dash ends, within the budget alone; eight
  // together reach it.
  std::string body;
  for (int i = 0; i < 8; ++i) body += "<path d='M0 5H10' stroke='red' stroke-dasharray='1e-4'/>";
  EXPECT_LT(50000, kMaxDashes);
  EXPECT_EQ(dashEndsOfDraw(doc(body), 10, 10), kMaxDashes);
}

TEST(Renderer, LayerCapFlattensDeepEffects) {
  // 200 nested group opacities at 1024 x 1024 would need 800 MiB of layers;
  // past the cap they fold into the paint.
  std::string body;
  for (int i = 0; i < 200; ++i)
    body += "<g opacity='0.99'><rect width='1' height='1' fill='blue'/>";
  body += "<rect width='64' height='64' fill='red'/>";
  for (int i = 0; i < 200; ++i) body += "</g>";
  Pixels p = render(doc(body, 1024), 1024, 1024);
  uint32_t alpha = p.at(10, 10) & 0xFF;
  // 8-bit layers round at every level; the result stays near the exact value.
  EXPECT_NEAR(alpha, 255 * std::pow(0.99, 200), 8);
}

TEST(Renderer, NodeVisitsAreBounded) {
  // Each level's mask draws the next level's mask once per shape: 20^4
  // visits without the bound.
  std::string body;
  for (int level = 0; level < 5; ++level) {
    body += "<mask id='m" + std::to_string(level) + "'>";
    for (int i = 0; i < 20; ++i) {
      body += "<rect width='10' height='10' fill='white'";
      if (level < 4) body += " mask='url(#m" + std::to_string(level + 1) + ")'";
      body += "/>";
    }
    body += "</mask>";
  }
  body += "<rect width='10' height='10' fill='red' mask='url(#m0)'/>";
  Pixels p = render(doc(body), 10, 10);
  EXPECT_EQ(p.pix.size(), 400u);
}

TEST(Renderer, AKeptOutlineDrawsAtEveryScaleAsAFreshStroke) {
  // Straight strokes keep the outline their first draw makes; later draws
  // at other sizes must give the bytes a first draw at that size gives.
  // Strokes that may not keep theirs (round parts, curves, dashes) are drawn
  // beside them.
  const char* text = R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 40 40">
    <polygon points="3,3 36,5 20,37" fill="#8c4" stroke="#123" stroke-width="1.3"/>
    <polyline points="4,30 12,8 19,30 27,9" fill="none" stroke="#a30" stroke-width="2.2"
      stroke-linejoin="bevel" stroke-linecap="square" opacity="0.6"/>
    <polyline points="6,20 34,22 30,34" fill="none" stroke="#06c" stroke-width="3"
      stroke-linejoin="round"/>
    <path d="M5 36 Q20 10 35 36" fill="none" stroke="#333" stroke-width="0.7"/>
    <polyline points="2,12 38,14" fill="none" stroke="#909" stroke-dasharray="3 2"/>
  </svg>)svg";
  Doc kept = mustParse(text);
  for (int size : {40, 17, 103, 40}) {
    SCOPED_TRACE(size);
    Pixels again = render(kept, size, size);
    EXPECT_TRUE(again == render(mustParse(text), size, size));
  }
}

}  // namespace
}  // namespace orvo::svg
