#include "orvo/ui/motion/text_morph.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orvo/internal/text/layout.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/layout/layout_test_support.h"
#include "orvo/ui/motion/content_transition.h"
#include "orvo/ui/paint/paint.h"

namespace orvo::ui {
namespace {

// Texts laid out by the test engine: glyphs 7 points wide at 14 points.
class morphTexts {
 public:
  std::shared_ptr<const text::Layout> lay(const std::string& s, float width = 100000) {
    h.begin(width, 600);
    node* n = h.text(s);
    h.layout();
    return n->tl;
  }
  // P paired from old (taken at the origin) to cur.
  morphPairs paired(const std::string& old, const std::string& cur) {
    morphPairs P;
    P.old = lay(old);
    glyphsOf(*P.old, nullptr, P.from, 0, 0, Color{0, 0, 0, 255});
    pair(P, lay(cur));
    return P;
  }
  layoutHarness h;
};

TEST(TextMorphPairing, Table) {
  std::string abs, bas, longA, longB;
  for (int i = 0; i < 150; i++) abs += "ab", bas += "ba";
  for (int i = 0; i < 1025; i++) longA += 'x', longB += 'x';
  // pairs of each new cluster (index of the old glyph, -1 none)
  struct pairCase {
    const char* name;
    std::string from, to;
    std::vector<int32_t> want;
  } cases[] = {
      {"cat to cart: r has no partner", "cat", "cart", {0, 1, -1, 2}},
      // The subsequence pairs the b; the new a then takes the nearer old a.
      {"aab to ba", "aab", "ba", {2, 1}},
      // One letter pairs in the subsequence, the others by position.
      {"abc to cba", "abc", "cba", {2, 1, 0}},
  };
  morphTexts m;
  for (const pairCase& c : cases) {
    SCOPED_TRACE(c.name);
    morphPairs P = m.paired(c.from, c.to);
    EXPECT_EQ(P.pairs, c.want);
  }

  // 300 against 300 clusters is past the table: each new cluster takes the
  // nearest old one by relative position, so the pairs swap neighbours
  // where a subsequence would shift them by one.
  morphPairs P = m.paired(abs, bas);
  ASSERT_EQ(P.pairs.size(), 300u);
  for (int32_t i = 0; i < 300; i++) ASSERT_EQ(P.pairs[i], i ^ 1) << i;

  // 1025 × 1025 combinations: nothing pairs.
  morphPairs none = m.paired(longA, longB);
  EXPECT_EQ(none.pairs, std::vector<int32_t>(1025, -1));
  EXPECT_EQ(std::count(none.taken.begin(), none.taken.end(), true), 0);
}

TEST(TextMorph, RasterScalesAndLuminanceClasses) {
  struct {
    float k, want;
  } scales[] = {{1, 1},           {0.5f, 0.5f}, {0.6f, 0.5946f}, {0.7f, 0.7071f},
                {0.85f, 0.8409f}, {0.97f, 1},   {2, 2}};
  for (auto s : scales) EXPECT_NEAR(rasterScale(s.k), s.want, 1e-4) << s.k;
  struct {
    Color c;
    int want;
  } classes[] = {{{0, 0, 0, 255}, 0},       {{255, 255, 255, 255}, 3}, {{128, 128, 128, 255}, 1},
                 {{188, 188, 188, 255}, 2}, {{0, 0, 255, 255}, 0},     {{0, 255, 0, 255}, 3}};
  for (auto c : classes) {
    EXPECT_EQ(shadeOf(c.c), c.want) << int(c.c.R) << "," << int(c.c.G) << "," << int(c.c.B);
  }
}

TEST(TextMorph, CatToCartThroughTheCollectingSink) {
  morphTexts m;
  morphPairs P;
  P.old = m.lay("cat");
  // The old text was drawn at (100, 50); the new one goes to (10, 20).
  Color grey{100, 100, 100, 255};
  Color red{200, 0, 0, 255};
  glyphsOf(*P.old, nullptr, P.from, 100, 50, grey);
  auto cur = m.lay("cart");
  pair(P, cur);
  float base = cur->Lines[0].Baseline;
  struct seen {
    float x, y, alpha;
    bool old;
  };
  struct stepCase {
    float t;
    std::vector<seen> want;  // old glyphs first, then c, a, r, t
  } cases[] = {
      {0,
       {{100, 50 + base, 1, false},
        {107, 50 + base, 1, false},
        {24, 20 + base, 0, false},
        {114, 50 + base, 1, false}}},
      {0.5f,
       {{55, 35 + base, 1, false},
        {62, 35 + base, 1, false},
        {24, 20 + base, 0.5f, false},
        {72.5f, 35 + base, 1, false}}},
      {1,
       {{10, 20 + base, 1, false},
        {17, 20 + base, 1, false},
        {24, 20 + base, 1, false},
        {31, 20 + base, 1, false}}},
  };
  for (const stepCase& c : cases) {
    SCOPED_TRACE(c.t);
    std::vector<morphSunk> got;
    each(
        P, *cur, nullptr, [&](const morphSunk& s) { got.push_back(s); }, 0, 0, 10, 20, 0, 0, c.t,
        red);
    // Every old glyph has a partner, so none fades out on its own.
    ASSERT_EQ(got.size(), 4u);
    for (size_t i = 0; i < got.size(); i++) {
      EXPECT_NEAR(got[i].drawnX, c.want[i].x, 1e-3) << i;
      EXPECT_NEAR(got[i].drawnY, c.want[i].y, 1e-3) << i;
      EXPECT_NEAR(got[i].alpha, c.want[i].alpha, 1e-6) << i;
      EXPECT_EQ(got[i].scale, 1);  // same sizes
      EXPECT_EQ(got[i].restX, 10 + 7.0f * static_cast<float>(i));
    }
    EXPECT_EQ(got[0].color, mixPremultiplied(false, c.t, grey, red));
    EXPECT_EQ(got[2].color, red);  // the new r is in its own colour
  }
}

TEST(TextMorph, UnpairedOldGlyphsFadeWhereTheyWereAndTravelWithTheElement) {
  morphTexts m;
  morphPairs P;
  P.old = m.lay("dog");
  glyphsOf(*P.old, nullptr, P.from, 0, 0, Color{0, 0, 0, 255});
  P.boxX = 5;
  P.boxY = 5;
  auto cur = m.lay("cat");
  pair(P, cur);
  std::vector<morphSunk> got;
  // The element moved by (20, 10) since the old glyphs were taken.
  each(
      P, *cur, nullptr, [&](const morphSunk& s) { got.push_back(s); }, 25, 15, 0, 0, 0, 0, 0.25f,
      Color{0, 0, 0, 255});
  ASSERT_EQ(got.size(), 6u);
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(got[i].drawnX, 7.0f * i + 20);
    EXPECT_FLOAT_EQ(got[i].alpha, 0.75f);
    EXPECT_FLOAT_EQ(got[3 + i].alpha, 0.25f);
  }
  // At the end nothing of the old text is drawn.
  got.clear();
  each(
      P, *cur, nullptr, [&](const morphSunk& s) { got.push_back(s); }, 25, 15, 0, 0, 0, 0, 1,
      Color{0, 0, 0, 255});
  EXPECT_EQ(got.size(), 3u);
}

TEST(TextMorph, PairedGlyphsScaleFromTheirOldSize) {
  morphTexts m;
  morphPairs P;
  P.old = m.lay("a");
  glyphsOf(*P.old, nullptr, P.from, 0, 0, Color{0, 0, 0, 255});
  P.from[0].size = P.from[0].fontSize / 2;  // shown at half size before
  pair(P, m.lay("a"));
  for (auto [t, want] : {std::pair{0.0f, 0.5f}, {0.5f, 0.75f}, {1.0f, 1.0f}}) {
    float scale = 0;
    each(
        P, *P.cur, nullptr, [&](const morphSunk& s) { scale = s.scale; }, 0, 0, 0, 0, 0, 0, t,
        Color{0, 0, 0, 255});
    EXPECT_FLOAT_EQ(scale, want) << t;
  }
}

TEST(TextMorph, AChangeMidwayFreezesTheGlyphsAndPairsThemWithTheThirdText) {
  morphTexts m;
  contentRec K;
  K.oldTL = m.lay("cat");
  K.tl = m.lay("cart");
  K.k.value = 0.5;
  K.morph = std::make_shared<morphPairs>();
  glyphsOf(*K.oldTL, nullptr, K.morph->from, 100, 0, Color{0, 0, 0, 255});
  pair(*K.morph, K.tl);

  contentRec C;
  C.oldTL = K.tl;
  C.morph = std::make_shared<morphPairs>();
  snapMorphFrom(K, C, 0, 0, 0, 0, Color{0, 0, 0, 255});
  const morphPairs& P = *C.morph;
  EXPECT_TRUE(P.snapped);
  EXPECT_EQ(P.cur, nullptr);
  // c, a and t half way from x = 100 and the r half faded in at its new
  // place, in reading order (glyphs 7 wide).
  ASSERT_EQ(P.from.size(), 4u);
  std::vector<float> xs, alphas;
  for (const morphGlyph& g : P.from) xs.push_back(g.x), alphas.push_back(g.alpha);
  EXPECT_EQ(xs, (std::vector<float>{14, 50, 57, 67.5f}));
  EXPECT_EQ(alphas, (std::vector<float>{0.5f, 1, 1, 1}));

  // The frozen glyphs (r, c, a, t) pair with the next text like the glyphs
  // of a text: c and a through the subsequence, r by position.
  morphPairs next = P;
  pair(next, m.lay("car"));
  EXPECT_EQ(next.pairs, (std::vector<int32_t>{1, 2, 0}));
}

}  // namespace
}  // namespace orvo::ui
