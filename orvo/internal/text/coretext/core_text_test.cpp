/*
 * Drives the Core Text engine over installed fonts and checks font lookup, cache lifetimes, line
 * breaking and glyph placement. Tests that need an engine build their own, so the cache counts
 * they assert start from nothing. Styles go in through shape, whose lines are flattened by
 * glyphsOf when glyphs are compared one by one. Positions, span ends and clusters are counted in
 * runes, not UTF-16 units.
 */
#include "standin/coretext/core_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "orvo/internal/text/coretext/core_text_delegates.h"
#include "orvo/internal/text/coretext/core_text_engine.h"
#include "orvo/internal/text/coretext/core_text_test_support.h"
#include "orvo/internal/text/span_string.h"
#include "orvo/internal/text/system.h"
#include "orvo/internal/text/system_data.h"

namespace orvo::text::coretext {
namespace {

using standin::coretext::FontCascadeOf;
using standin::coretext::FontFamilyOf;

// The family may be a comma-separated list in order of preference. Fields not set here keep
// Style's defaults, so tests differ only in what they assign themselves.
Style styleOf(std::string family, float size = 14) {
  Style s;
  s.Family = std::move(family);
  s.Size = size;
  return s;
}

TEST(CoreText, StylesDifferingOnlyInLayoutShareOneFont) {
  std::unique_ptr<coreText> e = newTestEngine();
  Style a = styleOf("DejaVu Sans");
  Style b = a;
  b.LineHeight = 2;
  b.LetterSpacing = 3;
  b.TabSize = 8;
  b.Lang = "de";
  b.tabStop = 40;
  EXPECT_EQ(e->ctFont(a), e->ctFont(b));
  EXPECT_EQ(e->font(a), e->font(b));
  Style w0 = a, w400 = a, w999 = a, w1500 = a;
  w0.Weight = 0;
  w400.Weight = 400;
  w999.Weight = 999;
  w1500.Weight = 1500;
  // Weight 0 resolves as 400 and 1500 as 999, so the six styles here leave two primary fonts: the
  // regular one and the heavy one.
  EXPECT_EQ(e->ctFont(w0), e->ctFont(w400));
  EXPECT_EQ(e->ctFont(w999), e->ctFont(w1500));
  EXPECT_EQ(e->primaryCount(), 2u);
}

TEST(CoreText, WeightTraitTable) {
  // 450 falls between two steps of the table, so its trait is blended and compared within a
  // tolerance; the other weights here must match exactly.
  EXPECT_NEAR(weightTrait(450), 0.115, 1e-12);
  EXPECT_DOUBLE_EQ(weightTrait(50), -0.8);
  EXPECT_DOUBLE_EQ(weightTrait(950), 0.62);
  EXPECT_DOUBLE_EQ(weightTrait(400), 0.0);
  EXPECT_DOUBLE_EQ(weightTrait(700), 0.4);
}

TEST(CoreText, UnknownFamilyFallsToTheNextInstalledOne) {
  std::unique_ptr<coreText> e = newTestEngine();
  ct::cfRef f = e->ctFont(styleOf("No Such Family, DejaVu Serif"));
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(FontFamilyOf(f), "DejaVu Serif");
  // The missing family is skipped rather than kept as a fallback, and nothing follows the chosen
  // one, so no cascade is left.
  EXPECT_TRUE(FontCascadeOf(f).empty());
}

TEST(CoreText, RegisteredFamilyWithCascade) {
  std::unique_ptr<coreText> e = newTestEngine();
  ASSERT_TRUE(e->registerFont(readFile(kDejaVuSansMono), "Brand"));
  ct::cfRef f = e->ctFont(styleOf("Brand, DejaVu Serif, monospace, No Such Family"));
  ASSERT_NE(f, nullptr);
  // "Brand" is only the name the face was registered under; the native font still reports its own
  // family. Of the names after it, only DejaVu Serif becomes a cascade entry.
  EXPECT_EQ(FontFamilyOf(f), "DejaVu Sans Mono");
  EXPECT_EQ(FontCascadeOf(f), std::vector<std::string>{"DejaVu Serif"});
  std::vector<FontFamily> families = e->appFamilies();
  ASSERT_EQ(families.size(), 1u);
  // Monospaced is worked out from the font data, as the caller passed only bytes and a name.
  EXPECT_EQ(families[0], (FontFamily{.Name = "Brand", .Monospaced = true}));
  // The face is reachable by its own family name too.
  EXPECT_EQ(FontFamilyOf(e->ctFont(styleOf("dejavu sans mono"))), "DejaVu Sans Mono");
}

TEST(CoreText, AddingFontsFailsClearly) {
  std::unique_ptr<coreText> e = newTestEngine();
  EXPECT_EQ(e->registerFont({}, "x").error().Message(), "orvo: no font data");
  std::vector<uint8_t> junk(100, 7);
  EXPECT_EQ(e->registerFont(junk, "x").error().Message(),
            "orvo: cannot add font: not a font Core Text reads");
  // A failed registration leaves no family behind, even though a name was given.
  EXPECT_TRUE(e->appFamilies().empty());
}

TEST(CoreText, The257thStyleFlushesTheCaches) {
  std::unique_ptr<coreText> e = newTestEngine();
  std::u32string text = U"kept";
  Style base = styleOf("DejaVu Sans");
  e->shape(text, base, {}, 100, false, false);
  EXPECT_EQ(e->keptCount(), 1u);
  // The loop stops on the cache's count, not on i, because i = 16 gives size 14, which base
  // already holds and which adds no entry. Sizes end at 74, so 200 below is a new style.
  for (int i = 1; e->primaryCount() < 256; i++) e->ctFont(styleOf("DejaVu Sans", 10 + i * 0.25f));
  EXPECT_EQ(e->keptCount(), 1u);
  // Going past 256 empties the cache before the new font is stored, leaving one entry. The kept
  // typesetters, which hold on to their fonts, go in the same flush.
  e->ctFont(styleOf("DejaVu Sans", 200));
  EXPECT_EQ(e->primaryCount(), 1u);
  EXPECT_EQ(e->keptCount(), 0u);
}

TEST(CoreText, WidthZeroGivesOneLine) {
  std::unique_ptr<coreText> e = newTestEngine();
  std::u32string text = runesOf("a rather long text that would wrap at any small width at all");
  // Width 0 means no limit, not no room.
  std::span<shapedLine> lines = e->shape(text, styleOf("DejaVu Sans"), {}, 0, false, false);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].start, 0);
  EXPECT_EQ(lines[0].end, static_cast<int64_t>(text.size()));
}

TEST(CoreText, WrapsAtWordsAndKeepsLongWordsWholeWhenAsked) {
  std::unique_ptr<coreText> e = newTestEngine();
  std::u32string text = U"tiny supercalifragilistic word";
  Style s = styleOf("DejaVu Sans");
  std::span<shapedLine> kept = e->shape(text, s, {}, 40, false, /*noBreakWords=*/true);
  ASSERT_EQ(kept.size(), 3u);
  // "tiny " takes runes 0 to 4, and the 20-letter word with its trailing space takes 5 to 25. The
  // end is exclusive, and a space belongs to the line it ends.
  EXPECT_EQ(kept[1].start, 5);
  EXPECT_EQ(kept[1].end, 26);
  // The lines of the first call live in the engine's scratch, so they are read before this reset.
  e->resetScratch();
  std::span<shapedLine> broken = e->shape(text, s, {}, 40, false, /*noBreakWords=*/false);
  EXPECT_GT(broken.size(), 3u);
  // Lines broken inside a word must still tile the text, with no rune lost or repeated.
  for (size_t i = 1; i < broken.size(); i++) EXPECT_EQ(broken[i].start, broken[i - 1].end);
}

TEST(CoreText, KeptTypesetterShapesOnceAndAgesOut) {
  std::unique_ptr<coreText> e = newTestEngine();
  std::u32string text = runesOf("The quick brown fox jumps over the lazy dog \u2014 twice over.");
  Style s = styleOf("DejaVu Sans");
  e->shape(text, s, {}, 200, false, false);
  e->endFrame();
  // The first layout may also have measured a lone space for re-wrapping;
  // the second, at another width, makes no typesetter.
  uint64_t made = e->typesettersMade();
  e->shape(text, s, {}, 150, false, false);
  EXPECT_EQ(e->typesettersMade(), made);
  // Age counts from the last use: the endFrame before the second shape does not add to these
  // eight. The ninth drops the typesetter.
  for (int i = 0; i < 8; i++) e->endFrame();
  EXPECT_EQ(e->keptCount(), 1u);
  e->endFrame();
  EXPECT_EQ(e->keptCount(), 0u);
}

TEST(CoreText, InlineObjectsGetTheirSpanMetrics) {
  std::unique_ptr<coreText> e = newTestEngine();
  std::u32string text = U"a\uFFFC\uFFFCb";
  // Each span starts where the previous one ends, so the middle one covers both object runes, and
  // each of them gets the full width of 12.
  Span spans[3];
  spans[0].End = 1;
  spans[1].End = 3;
  spans[1].ObjectWidth = 12;
  spans[1].ObjectHeight = 10;
  spans[1].ObjectDescent = 2;
  spans[2].End = 4;
  std::span<shapedLine> lines = e->shape(text, styleOf("DejaVu Sans"), spans, 0, false, false);
  std::vector<Glyph> glyphs = glyphsOf(lines);
  ASSERT_EQ(glyphs.size(), 4u);
  EXPECT_FLOAT_EQ(glyphs[1].Advance, 12);
  EXPECT_FLOAT_EQ(glyphs[2].Advance, 12);
  EXPECT_FLOAT_EQ(glyphs[2].X, glyphs[1].X + 12);
  ct::delegates& table = ct::runDelegates();
  table.reset(1);
  ct::cfRef d = table.delegate(0, 12, 10, 2);
  ASSERT_NE(d, nullptr);
  standin::coretext::DelegateMetrics m = standin::coretext::RunDelegateMetricsOf(d);
  EXPECT_EQ(m.width, 12);
  EXPECT_EQ(m.ascent, 10);
  EXPECT_EQ(m.descent, 2);
  // The delegate is owned by the caller, who must release it.
  e->api().CFRelease(d);
}

TEST(CoreText, AstralRuneIsOneCluster) {
  std::unique_ptr<coreText> e = newTestEngine();
  // The emoji takes two UTF-16 units, so the text has four units but three runes; "b" must report
  // cluster 2, not 3.
  std::u32string text = U"a\U0001F600b";
  std::span<shapedLine> lines = e->shape(text, styleOf("DejaVu Sans"), {}, 0, false, false);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].end, 3);
  std::vector<Glyph> glyphs = glyphsOf(lines);
  ASSERT_EQ(glyphs.size(), 3u);
  EXPECT_EQ(glyphs[0].Cluster, 0);
  EXPECT_EQ(glyphs[1].Cluster, 1);
  EXPECT_EQ(glyphs[2].Cluster, 2);
}

TEST(CoreText, TabStopsComeFromTheDefaultInterval) {
  std::unique_ptr<coreText> e = newTestEngine();
  Style s = styleOf("DejaVu Sans");
  s.tabStop = 40;
  std::u32string text = U"a\tb";
  std::vector<Glyph> glyphs = glyphsOf(e->shape(text, s, {}, 500, false, false));
  ASSERT_EQ(glyphs.size(), 3u);
  // "a" is narrower than 40, so the tab carries "b" to the first stop.
  EXPECT_FLOAT_EQ(glyphs[2].X, 40);
  EXPECT_EQ(e->keptCount(), 0u);
}

TEST(CoreText, SpansOverrideSpacingFontAndItalic) {
  std::unique_ptr<coreText> e = newTestEngine();
  Style base = styleOf("DejaVu Sans Mono", 10);
  base.LetterSpacing = 2;
  Span spans[3];
  spans[0].End = 2;
  spans[1].End = 4;
  // SpacingSet tells an explicit 0 from a span that inherits the base's 2.
  spans[1].SpacingSet = true;  // letter spacing 0 in this span
  spans[2].End = 6;
  spans[2].Italic = true;
  std::u32string text = U"aabbcc";
  std::span<shapedLine> lines = e->shape(text, base, spans, 0, false, false);
  std::vector<Glyph> glyphs = glyphsOf(lines);
  ASSERT_EQ(glyphs.size(), 6u);
  // In a monospaced font every letter here has the same natural advance, so any difference from
  // this one is letter spacing.
  float plain = glyphs[2].Advance;
  EXPECT_NEAR(glyphs[0].Advance, plain + 2, 0.01);
  EXPECT_NEAR(glyphs[3].Advance, plain, 0.01);
  EXPECT_NEAR(glyphs[4].Advance, plain + 2, 0.01);
  // DejaVu Sans Mono has an oblique face: the italic span uses it, unslanted.
  EXPECT_NE(glyphs[4].Font, glyphs[0].Font);
  // A slant made by the engine would show as a nonzero c in the matrix; bit 0x1 is Core Text's
  // italic trait.
  EXPECT_EQ(e->api().CTFontGetMatrix(glyphs[4].Font->native).c, 0);
  EXPECT_NE(e->api().CTFontGetSymbolicTraits(glyphs[4].Font->native) & 0x1, 0u);
}

TEST(CoreText, RightToLeftRunsKeepTheirPositions) {
  std::unique_ptr<coreText> e = newTestEngine();
  std::u32string text = runesOf("\u05e9\u05dc\u05d5\u05dd abc");
  std::span<shapedLine> lines = e->shape(text, styleOf("DejaVu Sans"), {}, 0, true, false);
  ASSERT_EQ(lines.size(), 1u);
  std::vector<Glyph> glyphs = glyphsOf(lines);
  ASSERT_EQ(glyphs.size(), text.size());
  // Visual order: "abc" at the left, then the space, then the Hebrew word read right to left.
  EXPECT_EQ(glyphs[0].Cluster, 5);
  EXPECT_FALSE(glyphs[0].RTL);
  EXPECT_TRUE(glyphs.back().RTL);
  EXPECT_EQ(glyphs.back().Cluster, 0);
  for (size_t i = 1; i < glyphs.size(); i++) EXPECT_GT(glyphs[i].X, glyphs[i - 1].X);
}

// Over real fonts (kerning, fallback for runes the family lacks, right to
// left, numbers shaped on their own path) the width of a line measured by
// shaping alone is the very float its layout has.
TEST(CoreText, NaturalWidthIsTheLayoutsWidth) {
  std::unique_ptr<engine> core = newTestEngine();
  ASSERT_NE(core, nullptr);
  // The factory gives the engine away, so it can supply it only once.
  std::unique_ptr<System> system = detail::newSystem([&] { return std::move(core); });
  const Style sans = styleOf("DejaVu Sans", 13.7f);
  const std::vector<Params> cases = {
      {.Text = "AVAWAY To Tea, row 12", .Style = sans},
      {.Text = "12345.67", .Style = sans},
      {.Text = "cell 你好世界 beside  ", .Style = sans},
      {.Text = "שלום עולם and more", .Style = sans},
      {.Text = "with code",
       .Style = sans,
       .Spans = EncodeSpans(
           {{.End = 5, .Weight = 700}, {.End = 9, .Family = "DejaVu Sans Mono", .Size = 11.3f}})},
  };
  for (const Params& p : cases) {
    SCOPED_TRACE(p.Text);
    // NaturalWidth runs before Shape, so no layout of this text exists yet to answer from, and the
    // unchanged count shows it made none.
    const uint64_t made = system->LayoutsMade();
    const float width = system->NaturalWidth(p);
    EXPECT_EQ(system->LayoutsMade(), made);
    EXPECT_GT(width, 0);
    // Comparing bits is stricter than EXPECT_FLOAT_EQ, which accepts floats a few steps apart.
    EXPECT_EQ(std::bit_cast<uint32_t>(width), std::bit_cast<uint32_t>(system->Shape(p)->Width));
  }
}

}  // namespace
}  // namespace orvo::text::coretext
