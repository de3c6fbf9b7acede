/*
 * Exercises decorations, glyph bitmaps, outlines and font lookup on a test engine against the
 * metrics of installed fonts, chiefly DejaVu Sans. Most tests shape a short text into a OneLine,
 * then pass its glyphs or a decoration range back to the same engine. Expected positions follow
 * from font units scaled by the point size, so they hold only for these fonts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "orvo/internal/text/coretext/core_text_engine.h"
#include "orvo/internal/text/coretext/core_text_test_support.h"
#include "standin/darwin/foundation.h"
#include "standin/darwin/message.h"

namespace orvo::text::coretext {
namespace {

Style dejaVu(float size) {
  Style s;
  s.Family = "DejaVu Sans";
  s.Size = size;
  return s;
}

// A layout of one line holding the shaped text, baseline at 40.
struct OneLine {
  Layout l;
  std::shared_ptr<const Font> font;

  OneLine(coreText& e, std::u32string text, float size) {
    // The span does not own the lines, so the glyphs are copied into the layout below.
    std::span<shapedLine> lines = e.shape(text, dejaVu(size), {}, 0, false, false);
    l.Runes.assign(text.begin(), text.end());
    Line line;
    line.Baseline = 40;
    for (const Glyph& g : glyphsOf(lines)) line.Glyphs.push_back(g);
    // Takes the font of the first run only, so the texts used here need to be covered by one font.
    font = lines[0].runs[0].font;
    l.Lines.push_back(std::move(line));
  }

  decoRange range(Decoration d) const {
    // The range points into this OneLine, which must stay alive and in place while the range is
    // used.
    return decoRange{.l = &l,
                     .line = &l.Lines[0],
                     .i = 0,
                     .j = static_cast<int>(l.Lines[0].Glyphs.size()),
                     .font = font.get(),
                     .scale = 1,
                     .d = d,
                     .solid = d == Decoration::UnderlineSolid};
  }
};

// Total horizontal length of the strokes, used to see how much of an underline was left out.
float covered(const std::vector<Stroke>& strokes) {
  return std::accumulate(strokes.begin(), strokes.end(), 0.f,
                         [](float sum, const Stroke& s) { return sum + (s.X1 - s.X0); });
}

TEST(CoreTextDecorations, MetricsComeFromTheFont) {
  std::unique_ptr<coreText> e = newTestEngine();
  OneLine line(*e, U"oxo", 40);
  // DejaVu Sans at 40 points: underline 90 units thick at -130, x-height 1120 of 2048.
  std::vector<Stroke> under = e->decorate(line.range(Decoration::UnderlineSolid));
  ASSERT_EQ(under.size(), 1u);
  // At 40 points, 90 units are about 1.76 and become 2 rows; 130 units are about 2.5, placing the
  // stroke just below the baseline at 40.
  EXPECT_EQ(under[0].Top, 42);
  EXPECT_EQ(under[0].Bottom, 44);
  std::vector<Stroke> strike = e->decorate(line.range(Decoration::Strikethrough));
  ASSERT_EQ(strike.size(), 1u);
  // Half the x-height is about 10.9, which puts the middle of the strike near 29.1, between 28 and
  // 30.
  EXPECT_EQ(strike[0].Top, 28);
  EXPECT_EQ(strike[0].Bottom, 30);
  EXPECT_EQ(strike[0].X0, under[0].X0);
  EXPECT_EQ(strike[0].X1, under[0].X1);
  // Nothing descends in "oxo": the skipping underline is the solid one.
  EXPECT_EQ(e->decorate(line.range(Decoration::Underline)), under);
}

TEST(CoreTextDecorations, UnderlinesSkipTheDescendersOfGyp) {
  std::unique_ptr<coreText> e = newTestEngine();
  OneLine line(*e, U"a gyp b", 40);
  std::vector<Stroke> solid = e->decorate(line.range(Decoration::UnderlineSolid));
  std::vector<Stroke> skipping = e->decorate(line.range(Decoration::Underline));
  ASSERT_EQ(solid.size(), 1u);
  ASSERT_GE(skipping.size(), 2u);
  // The gaps together must remove more than 20 units of line.
  EXPECT_LT(covered(skipping), covered(solid) - 20);
  // Every gap lies under g, y or p, at least a stroke's thickness (2) wide.
  const std::vector<Glyph>& glyphs = line.l.Lines[0].Glyphs;
  // Indices 2 to 4 are g, y and p, which relies on one glyph for each character, the space
  // included.
  float descendersFrom = glyphs[2].X;
  float descendersTo = glyphs[4].X + glyphs[4].Advance;
  // Each pass looks at the gap between stroke i - 1 and stroke i, so it starts at 1. The two
  // bounds require the gap to overlap the stretch from g to p.
  for (size_t i = 1; i < skipping.size(); i++) {
    EXPECT_GE(skipping[i].X0, descendersFrom);
    EXPECT_LE(skipping[i - 1].X1, descendersTo);
    EXPECT_GE(skipping[i].X0 - skipping[i - 1].X1, 2);
  }
}

TEST(CoreTextDecorations, HanIsNeverInterrupted) {
  std::unique_ptr<coreText> e = newTestEngine();
  OneLine line(*e, U"中文字", 40);
  // A single stroke means that the skipping underline left no gap under the three characters.
  EXPECT_EQ(e->decorate(line.range(Decoration::Underline)).size(), 1u);
}

TEST(CoreTextGlyphs, RasterisesInkAndSkipsBlanks) {
  std::unique_ptr<coreText> e = newTestEngine();
  OneLine line(*e, U"g ", 20);
  const Glyph& g = line.l.Lines[0].Glyphs[0];
  bitmap b = e->glyph(g.Font, g.ID, 2, 0.5f, 0, false);
  ASSERT_GT(b.w, 0);
  ASSERT_GT(b.h, 0);
  // A glyph without colour has one coverage byte per pixel and no row padding.
  EXPECT_EQ(b.pix.size(), static_cast<size_t>(b.w * b.h));
  EXPECT_FALSE(b.color);
  EXPECT_GT(*std::max_element(b.pix.begin(), b.pix.end()), 200);
  // The descender reaches below the baseline: the bitmap's bottom is under it.
  EXPECT_GT(b.top + b.h, 8);
  // At 20 points and scale 2 the x-height is about 21.9 pixels, so the top lies well above row
  // -18; negative rows are above the baseline.
  EXPECT_LT(b.top, -18);
  const Glyph& space = line.l.Lines[0].Glyphs[1];
  bitmap blank = e->glyph(space.Font, space.ID, 2, 0, 0, false);
  // The space has an empty bounding box, so glyph returns before allocating pixels.
  EXPECT_EQ(blank.w, 0);
  EXPECT_TRUE(blank.pix.empty());
}

TEST(CoreTextGlyphs, OutlinesAreClosedSegmentsInPoints) {
  std::unique_ptr<coreText> e = newTestEngine();
  OneLine line(*e, U"o", 20);
  std::vector<outlineSegment> segments =
      e->glyphOutline(line.font.get(), line.l.Lines[0].Glyphs[0].ID);
  // Each curve is flattened into 16 segments, so more than 32 means that more than two curves'
  // worth was collected.
  ASSERT_GT(segments.size(), 32u);
  double top = 0;
  for (const outlineSegment& s : segments) top = std::max({top, s.y0, s.y1});
  // y points upwards here, and the x-height of 1120 units at 20 points is about 10.9. The bounds
  // leave room for the overshoot of a round letter.
  EXPECT_GT(top, 9);
  EXPECT_LT(top, 13);
}

TEST(CoreTextFonts, SyntheticItalicSlantsUprightFontsOnce) {
  std::unique_ptr<coreText> e = newTestEngine();
  // KacstOne has no italic face.
  Style s;
  s.Family = "KacstOne";
  // Borrowed from the engine's cache, so the test does not release it.
  ct::cfRef upright = e->ctFont(s);
  std::shared_ptr<const Font> slanted = e->runFont(upright, /*italic=*/true);
  ASSERT_NE(slanted->native, upright);
  // The expected shear is the tangent of 14 degrees.
  EXPECT_NEAR(e->api().CTFontGetMatrix(slanted->native).c, 0.2493, 1e-4);
  // The second call must give the same Font record, not merely an equal one.
  EXPECT_EQ(e->runFont(upright, true), slanted);
  // A real italic face gets no second slant.
  Style italic = dejaVu(14);
  italic.Italic = true;
  ct::cfRef oblique = e->ctFont(italic);
  // The font already has the italic trait, so runFont must return its ordinary record.
  EXPECT_EQ(e->runFont(oblique, true), e->fontOf(oblique));
}

TEST(CoreTextFonts, SmoothingFollowsTheUserDefault) {
  standin::darwin::UserDefaultsObject& defaults = standin::darwin::StandardUserDefaults();
  EXPECT_TRUE(newTestEngine()->smoothing());
  standin::darwin::Id off = standin::darwin::NewNumber(int64_t{0});
  defaults.Set("AppleFontSmoothing", off);
  // A fresh engine is built for each check, so the test does not depend on an existing engine
  // noticing the change.
  EXPECT_FALSE(newTestEngine()->smoothing());
  // The defaults object outlives this test, so the override is undone before the number is
  // released.
  defaults.Set("AppleFontSmoothing", 0);
  standin::darwin::Send<void>(off, "release");
}

TEST(CoreTextFonts, SystemFamiliesListInstalledFonts) {
  std::unique_ptr<coreText> e = newTestEngine();
  // The first call returns the lister and the second runs it.
  std::vector<FontFamily> families = e->systemFamilies()();
  auto find = [&](std::string_view name) {
    return std::find_if(families.begin(), families.end(),
                        [&](const FontFamily& f) { return f.Name == name; });
  };
  // These two must be assertions that stop the test, because the lines below dereference the
  // iterators.
  ASSERT_NE(find("DejaVu Sans"), families.end());
  ASSERT_NE(find("DejaVu Sans Mono"), families.end());
  EXPECT_FALSE(find("DejaVu Sans")->Monospaced);
  EXPECT_TRUE(find("DejaVu Sans Mono")->Monospaced);
}

}  // namespace
}  // namespace orvo::text::coretext
