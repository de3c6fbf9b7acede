/*
 * Checks the value readers through tables of accepted and rejected spellings, with expected
 * numbers worked out by hand. Colours go through a shared helper that compares components within a
 * tiny tolerance, while most other results are compared exactly. The cases also pin down the
 * forgiving behaviour, such as clamping, fallbacks to defaults and ignored trailing text.
 */
#include "orvo/internal/svg/values.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orvo::svg {
namespace {

void expectColor(const char* text, double r, double g, double b, double a) {
  std::optional<rgba> c = parseColor(text);
  // ASSERT leaves the helper at once, so an empty optional is not dereferenced below.
  ASSERT_TRUE(c) << text;
  EXPECT_NEAR(c->r, r, 1e-9) << text;
  EXPECT_NEAR(c->g, g, 1e-9) << text;
  EXPECT_NEAR(c->b, b, 1e-9) << text;
  EXPECT_NEAR(c->a, a, 1e-9) << text;
}

TEST(Color, HexForms) {
  expectColor("#F0A", 1, 0, 2.0 / 3, 1);
  // A short-form digit is doubled: 8 stands for hex 88, which is 8 * 17 = 136 out of 255.
  expectColor("#f0a8", 1, 0, 2.0 / 3, 8 * 17 / 255.0);
  expectColor("#ff00aa80", 1, 0, 170 / 255.0, 128 / 255.0);
  for (const char* bad : {"#ff00a", "#ggg", "#", "#123456789", "#12"})
    EXPECT_FALSE(parseColor(bad)) << bad;
}

TEST(Color, Functions) {
  expectColor("rgb(255 0 0 / 50%)", 1, 0, 0, 0.5);
  expectColor("rgb(100%, 0%, 0%)", 1, 0, 0, 1);
  expectColor("rgba(255,0,0,2)", 1, 0, 0, 1);
  // Channels out of range are clamped rather than refused: 300 becomes 255 and -5 becomes 0, while
  // 51 / 255 is 0.2.
  expectColor("RGB(300, -5, 51)", 1, 0, 0.2, 1);
  expectColor("hsl(120deg 100% 50%)", 0, 1, 0, 1);
  expectColor("hsla(240, 100%, 50%, 0.25)", 0, 0, 1, 0.25);
  // 0.3333 of a turn is 119.988 degrees, just short of pure green, so a trace of red remains and
  // the tolerances are wider here.
  std::optional<rgba> turn = parseColor("hsl(0.3333turn, 100%, 50%)");
  ASSERT_TRUE(turn);
  EXPECT_NEAR(turn->g, 1, 1e-3);
  EXPECT_NEAR(turn->r, 0, 2e-3);
  // Negative hues wrap round, so -120 equals 240 degrees, which is blue.
  expectColor("hsl(-120, 100%, 50%)", 0, 0, 1, 1);
  // 400 grads make a circle, so 200 is 180 degrees, which is cyan.
  expectColor("hsl(200grad, 100%, 50%)", 0, 1, 1, 1);
  for (const char* bad : {"rgb(255 0 0 / 50% / 1)", "hsl(120, 100, 50)", "rgb (1,2,3)", "rgb(1,2)",
                          "cmyk(1,2,3,4)", "rgb(a,b,c)", "rgb(1 2 3 4 5)"}) {
    EXPECT_FALSE(parseColor(bad)) << bad;
  }
}

TEST(Color, NamesAndKeywords) {
  EXPECT_EQ(namedColorCount(), 148u);
  for (const char* red : {"RED", "Red", "red", " red "}) expectColor(red, 1, 0, 0, 1);
  expectColor("transparent", 0, 0, 0, 0);
  expectColor("rebeccapurple", 0x66 / 255.0, 0x33 / 255.0, 0x99 / 255.0, 1);
  expectColor("grey", 128 / 255.0, 128 / 255.0, 128 / 255.0, 1);
  expectColor("lightgoldenrodyellow", 250 / 255.0, 250 / 255.0, 210 / 255.0, 1);
  expectColor("red icc-color(x, 1)", 1, 0, 0, 1);
  // currentColor has no components of its own; parsePaint reports it as a kind instead.
  EXPECT_FALSE(parseColor("currentColor"));
  EXPECT_FALSE(parseColor("reddish"));
}

TEST(Paint, KindsAndFallbacks) {
  EXPECT_EQ(parsePaint("none")->kind, PaintKind::kNone);
  EXPECT_EQ(parsePaint("CurrentColor")->kind, PaintKind::kCurrent);
  std::optional<paintSpec> p = parsePaint("url(#g) red");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->kind, PaintKind::kRef);
  EXPECT_EQ(p->id, "g");
  EXPECT_EQ(p->fallback, PaintKind::kColor);
  EXPECT_EQ(p->color.r, 1);
  p = parsePaint("url( '#g' )");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->id, "g");
  EXPECT_EQ(p->fallback, PaintKind::kNone);
  EXPECT_FALSE(parsePaint("url(#g) url(#h)"));
  EXPECT_FALSE(parsePaint("url(other.svg#g)"));
  // Letter case matters for "none", though not for currentColor above.
  EXPECT_FALSE(parsePaint("None"));
  EXPECT_EQ(urlID("url(\"#a b\")"), "a b");
  EXPECT_EQ(urlID("url(#)"), "");
}

TEST(Values, NumbersOpacitiesAndLengths) {
  EXPECT_EQ(parseOpacity("50%", 1), 0.5);
  EXPECT_EQ(parseOpacity("2", 1), 1);
  EXPECT_EQ(parseOpacity("x", 0.3), 0.3);
  EXPECT_EQ(parseNumber(" 1e2 "), 100);
  EXPECT_FALSE(parseNumber("1 2"));
  struct Case {
    const char* text;
    std::optional<double> want;
  };
  for (const Case& c :
       {Case{"10", 10}, Case{"10px", 10}, Case{"1in", 96}, Case{"2em", 32}, Case{"1ex", 8},
        Case{"2rem", 32}, Case{"3pt", 4}, Case{"1pc", 16}, Case{"25.4mm", 96}, Case{"50%", 25},
        Case{"1PX", 1}, Case{"10 px", std::nullopt}, Case{"px", std::nullopt},
        Case{"10furlongs", std::nullopt}}) {
    // The reference of 50 affects just the percentage case, where 50% gives 25.
    std::optional<double> v = parseLength(c.text, 50);
    ASSERT_EQ(v.has_value(), c.want.has_value()) << c.text;
    if (v) {
      EXPECT_NEAR(*v, *c.want, 1e-12) << c.text;
    }
  }
}

TEST(Values, DashArrays) {
  EXPECT_EQ(parseDashes("5", 1), (std::vector<double>{5, 5}));
  EXPECT_EQ(parseDashes("5, 3 2", 1), (std::vector<double>{5, 3, 2, 5, 3, 2}));
  EXPECT_TRUE(parseDashes("4 -1", 1).empty());
  EXPECT_TRUE(parseDashes("0 0", 1).empty());
  EXPECT_TRUE(parseDashes("none", 1).empty());
  // 10% of 50 is 5, and the single entry is then doubled to make the count even.
  EXPECT_EQ(parseDashes("10%", 50), (std::vector<double>{5, 5}));
}

TEST(Values, AspectViewBoxAndTransform) {
  aspect a = parseAspect("xMinYMax slice");
  EXPECT_EQ(a.ax, 0);
  EXPECT_EQ(a.ay, 1);
  EXPECT_TRUE(a.slice);
  // Keywords are case-sensitive, so this falls back to the centred default.
  a = parseAspect("xminymax");
  EXPECT_EQ(a.ax, 0.5);
  EXPECT_FALSE(a.slice);
  EXPECT_TRUE(parseAspect("defer none").none);
  EXPECT_FALSE(parseViewBox("0 0 24"));
  EXPECT_FALSE(parseViewBox("0 0 0 24"));
  EXPECT_TRUE(parseViewBox("0,0,24,24"));
  // Text after the fourth number does not invalidate the box.
  EXPECT_TRUE(parseViewBox("0 0 24 24 garbage"));
  vec::matrix m = viewBoxTransform({}, {0, 0, 24, 24}, 48, 24);
  EXPECT_EQ(m.a, 1);
  EXPECT_EQ(m.e, 12);
  m = viewBoxTransform({true, 0.5, 0.5, false}, {0, 0, 24, 24}, 48, 24);
  EXPECT_EQ(m.a, 2);
  EXPECT_EQ(m.d, 1);
  m = viewBoxTransform({false, 0, 0, true}, {10, 0, 24, 24}, 48, 24);
  EXPECT_EQ(m.a, 2);
  // With ax 0 no free space is shared out, so the shift is just the box origin times the scale:
  // -10 * 2.
  EXPECT_EQ(m.e, -20);
  // A box without width yields the default matrix, whose a is 1.
  EXPECT_EQ(viewBoxTransform({}, {0, 0, 0, 5}, 48, 24).a, 1);
}

}  // namespace
}  // namespace orvo::svg
