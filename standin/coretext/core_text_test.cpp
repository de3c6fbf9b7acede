/*
 * Exercises the Core Foundation, Core Text and Core Graphics entry points by direct calls, against
 * fonts installed on the machine. Install has to run before other calls, so a test calls it first
 * or goes through fontOf, which does. Most layout checks follow one path: a font and a base
 * direction become an attributed string, then a typesetter, then lines, whose runs are copied out
 * as glyph ids, positions and string indices. Objects made by Create or New calls are released by
 * the test, while runs fetched from a line are borrowed from it.
 */
#include "standin/coretext/core_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "standin/coretext/cf_values.h"
#include "standin/coretext/face.h"
#include "standin/coretext/fonts.h"
#include "standin/coretext/graphics.h"
#include "standin/coretext/typesetter.h"
#include "standin/darwin/foundation.h"
#include "standin/darwin/message.h"

namespace standin::coretext {
namespace {

void release(Id obj) { darwin::Send<void>(obj, "release"); }

// A font (+1) of an installed family.
Id fontOf(const std::string& family, double size) {
  Install();
  // Without exactFamily fontconfig would offer a substitute for a missing family, and the widths
  // expected below would fail for no visible reason.
  std::shared_ptr<Face> face = MatchFace(family, 400, false, /*exactFamily=*/true);
  EXPECT_TRUE(face) << family;
  return NewFont(face, size, CGAffineTransform{});
}

// A typesetter (+1) of text in font, with a base direction.
Id typesetterOf(const std::u16string& text, Id font, uint8_t direction) {
  CTParagraphStyleSetting setting{13, 1, &direction};
  Id style = abi::CTParagraphStyleCreate(&setting, 1);
  Id string = NewCFString(ToUTF8(text));
  Id keys[] = {darwin::ConstantString("NSFont"), darwin::ConstantString("NSParagraphStyle")};
  Id values[] = {font, style};
  Id attrs = abi::CFDictionaryCreate(0, keys, values, 2, nullptr, nullptr);
  Id attributed = abi::CFAttributedStringCreate(0, string, attrs);
  Id typesetter = abi::CTTypesetterCreateWithAttributedString(attributed);
  // Only the typesetter leaves this function, so it has to keep alive whatever it still needs of
  // these four. The font stays the caller's to release.
  for (Id r : {attributed, attrs, string, style}) release(r);
  return typesetter;
}

TEST(CoreFoundation, StringsKeepUTF16Units) {
  Install();
  const char16_t units[] = u"a\U0001F600\u00e9";
  // The letter a takes one unit, the emoji a surrogate pair and the accented e one, which makes
  // four. Splitting the pair or counting characters would give another length.
  Id s = abi::CFStringCreateWithCharacters(0, units, 4);
  EXPECT_EQ(abi::CFStringGetLength(s), 4);
  char16_t back[4] = {};
  abi::CFStringGetCharacters(s, CFRange{0, 4}, back);
  EXPECT_TRUE(std::equal(back, back + 4, units));
  EXPECT_EQ(StringText(s), "a\U0001F600\u00e9");
  release(s);
}

TEST(CoreFoundation, AttributesSplitRuns) {
  Install();
  Id string = NewCFString("abcdef");
  Id a = abi::CFAttributedStringCreate(0, string, 0);
  Id m = abi::CFAttributedStringCreateMutableCopy(0, 0, a);
  Id name = darwin::ConstantString("K");
  Id one = darwin::NewNumber(int64_t{1});
  Id two = darwin::NewNumber(int64_t{2});
  abi::CFAttributedStringSetAttribute(m, CFRange{1, 3}, name, one);
  // The first range covers units 1 to 3 and this one replaces the value at unit 2 alone, so the
  // older value must survive on both sides of it.
  abi::CFAttributedStringSetAttribute(m, CFRange{2, 1}, name, two);
  const auto& as = darwin::ObjectAs<AttributedStringObject>(m);
  EXPECT_EQ(as.AttributeAt(0, "K"), 0u);
  EXPECT_EQ(as.AttributeAt(1, "K"), one);
  EXPECT_EQ(as.AttributeAt(2, "K"), two);
  EXPECT_EQ(as.AttributeAt(3, "K"), one);
  EXPECT_EQ(as.AttributeAt(4, "K"), 0u);
  // The mutable copy was split into several runs; its source must still have the single run it was
  // created with.
  EXPECT_EQ(darwin::ObjectAs<AttributedStringObject>(a).runs.size(), 1u);
  for (Id r : {one, two, m, a, string}) release(r);
}

// A paragraph is styled span by span, in order: each span finds its runs by
// bisection, where it walked them all, so that a line of code of 100,000
// tokens took minutes to lay out and froze the window.
TEST(CoreFoundation, StylingSpanBySpanLooksAtFewRunsEach) {
  Install();
  constexpr int kSpans = 20'000;
  Id string = NewCFString(std::string(kSpans, 'a'));
  Id a = abi::CFAttributedStringCreate(0, string, 0);
  Id m = abi::CFAttributedStringCreateMutableCopy(0, 0, a);
  Id name = darwin::ConstantString("K");
  std::vector<Id> values;
  for (int i = 0; i < kSpans; i++) {
    values.push_back(darwin::NewNumber(int64_t{i}));
    abi::CFAttributedStringSetAttribute(m, CFRange{i, 1}, name, values.back());
  }
  const auto& as = darwin::ObjectAs<AttributedStringObject>(m);
  // Neighbouring units carry different numbers, so no two runs can be merged and each unit ends as
  // a run of its own.
  ASSERT_EQ(as.runs.size(), static_cast<size_t>(kSpans));
  for (int i = 0; i < kSpans; i += 997) EXPECT_EQ(as.AttributeAt(i, "K"), values[i]) << i;
  // The limit is 2 million runs looked at. Walking from the first run for each span would look at
  // about 200 million (20,000 times 20,000, halved).
  EXPECT_LT(as.looked.load(), uint64_t{100} * kSpans);
  for (Id r : values) release(r);
  for (Id r : {m, a, string}) release(r);
}

TEST(CoreText, MatchingNeedsAnInstalledFamily) {
  Install();
  EXPECT_FALSE(MatchFace("No Such Family", 400, false, /*exactFamily=*/true));
  std::shared_ptr<Face> bold = MatchFace("DejaVu Sans", 700, false, /*exactFamily=*/true);
  ASSERT_TRUE(bold);
  EXPECT_EQ(bold->weight, 700);
  // Class 700 maps to trait 0.4 and must come back as 700, so the two conversions are inverses at
  // this point.
  EXPECT_EQ(WeightClass(WeightTrait(700)), 700);
  EXPECT_NE(SymbolicTraits(*bold) & kBoldTrait, 0u);
}

TEST(CoreText, FontsCompareByFaceAndSize) {
  Id a = fontOf("DejaVu Sans", 12);
  Id b = fontOf("DejaVu Sans", 12);
  Id c = fontOf("DejaVu Sans", 13);
  EXPECT_TRUE(abi::CFEqual(a, b));
  // Equal objects must hash alike, or a font used as a dictionary key or set member could not be
  // found again through an equal one.
  EXPECT_EQ(abi::CFHash(a), abi::CFHash(b));
  EXPECT_FALSE(abi::CFEqual(a, c));
  for (Id r : {a, b, c}) release(r);
}

// A run's glyphs as its callers read them.
struct RunGlyphs {
  std::vector<uint16_t> ids;
  std::vector<CGPoint> positions;
  std::vector<CFIndex> indices;
};

RunGlyphs glyphsOfRun(Id run) {
  auto n = static_cast<size_t>(abi::CTRunGetGlyphCount(run));
  RunGlyphs out{std::vector<uint16_t>(n), std::vector<CGPoint>(n), std::vector<CFIndex>(n)};
  // A range of length 0 stands for everything from its location to the end of the run, so the
  // arrays must already have the full glyph count.
  abi::CTRunGetGlyphs(run, CFRange{0, 0}, out.ids.data());
  abi::CTRunGetPositions(run, CFRange{0, 0}, out.positions.data());
  abi::CTRunGetStringIndices(run, CFRange{0, 0}, out.indices.data());
  return out;
}

TEST(CoreText, LinesRunInVisualOrderWithFallbackFonts) {
  Id font = fontOf("DejaVu Sans", 20);
  // "ab", Hebrew, "中": three runs; the Han one in a fallback font.
  std::u16string text = u"ab \u05e9\u05dc\u05d5\u05dd \u4e2d";
  Id typesetter = typesetterOf(text, font, 0);
  Id line = abi::CTTypesetterCreateLine(typesetter, CFRange{0, 0});
  Id runs = abi::CTLineGetGlyphRuns(line);
  ASSERT_GE(abi::CFArrayGetCount(runs), 3);
  // Starts left of the line's origin, so that a first glyph at x = 0 still counts as further
  // right.
  double pen = -1;
  bool sawRTL = false;
  bool sawHan = false;
  for (CFIndex i = 0; i < abi::CFArrayGetCount(runs); i++) {
    Id run = abi::CFArrayGetValueAtIndex(runs, i);
    RunGlyphs r = glyphsOfRun(run);
    ASSERT_FALSE(r.positions.empty());
    EXPECT_GT(r.positions.front().x, pen);
    pen = r.positions.back().x;
    // Bit 1 of the status marks a right-to-left run. Its glyphs are still stored from left to
    // right, so their string indices fall from front to back.
    if (abi::CTRunGetStatus(run) & 1) {
      sawRTL = true;
      EXPECT_GT(r.indices.front(), r.indices.back());
    }
    // The substituted font shows only in the run's own attributes; the font the text was set in
    // stays what it was.
    Id f = DictionaryValue(abi::CTRunGetAttributes(run), "NSFont");
    if (FontFamilyOf(reinterpret_cast<const void*>(f)) == "WenQuanYi Micro Hei") sawHan = true;
  }
  EXPECT_TRUE(sawRTL);
  EXPECT_TRUE(sawHan);
  for (Id r : {line, typesetter, font}) release(r);
}

TEST(CoreText, SuggestedBreaksEndAfterSpaces) {
  Id font = fontOf("DejaVu Sans Mono", 10);  // every character 6.02 wide
  Id typesetter = typesetterOf(u"aaa bbb ccccccccccc", font, 0);
  // 40 points hold six characters, "aaa bb", so the break falls back to just after the first
  // space, at 4. 50 points hold eight, which takes in the second space.
  EXPECT_EQ(abi::CTTypesetterSuggestLineBreak(typesetter, 0, 40), 4);
  EXPECT_EQ(abi::CTTypesetterSuggestLineBreak(typesetter, 0, 50), 8);
  // A word wider than the width is cut, one character at least.
  EXPECT_EQ(abi::CTTypesetterSuggestLineBreak(typesetter, 8, 20), 3);
  // The answer is a length counted from the start index, not a position in the text: starting at 8
  // it is 1, not 9.
  EXPECT_EQ(abi::CTTypesetterSuggestLineBreak(typesetter, 8, 1), 1);
  EXPECT_EQ(abi::CTTypesetterSuggestLineBreak(typesetter, 0, 1000), 19);
  release(typesetter);
  release(font);
}

// A tab is white space up to the next stop of the default interval (28
// points), drawn with the font's space glyph: the font has none of its own.
TEST(CoreText, ATabIsWhiteSpaceToTheNextStop) {
  Id font = fontOf("DejaVu Sans Mono", 10);  // every character 6.02 wide
  Id typesetter = typesetterOf(u"a\tb\t\tc", font, 0);
  Id line = abi::CTTypesetterCreateLine(typesetter, CFRange{0, 0});
  std::vector<uint16_t> ids;
  std::vector<double> xs;
  Id runs = abi::CTLineGetGlyphRuns(line);
  for (CFIndex i = 0; i < abi::CFArrayGetCount(runs); i++) {
    RunGlyphs r = glyphsOfRun(abi::CFArrayGetValueAtIndex(runs, i));
    ids.insert(ids.end(), r.ids.begin(), r.ids.end());
    for (const CGPoint& p : r.positions) xs.push_back(p.x);
  }
  // One glyph for each of the six units: a tab must neither vanish nor turn into several spaces.
  ASSERT_EQ(ids.size(), 6u);
  hb_codepoint_t space = 0;
  ASSERT_TRUE(hb_font_get_nominal_glyph(darwin::ObjectAs<FontObject>(font).hb, ' ', &space));
  for (size_t k : {1u, 3u, 4u}) EXPECT_EQ(ids[k], space) << k;
  // The a ends at 6.02 and its tab stretches to 28. The b ends at 34.02, so the next tab reaches
  // 56. The last tab begins exactly on a stop and must still advance a whole interval, to 84.
  EXPECT_NEAR(xs[2], 28, 0.01) << "b at the first stop";
  EXPECT_NEAR(xs[4], 56, 0.01) << "the second tab starts at the second stop";
  EXPECT_NEAR(xs[5], 84, 0.01) << "and c stands at the third";
  for (Id r : {line, typesetter, font}) release(r);
}

// The glyphs of a line: ids, pen positions and units, the units counted from
// the line's start.
struct LineGlyphs {
  std::vector<uint16_t> ids;
  std::vector<double> xs;
  std::vector<CFIndex> units;
  // Positions are compared exactly, with no tolerance, so a cut line must reproduce the same
  // doubles as the line shaped alone.
  bool operator==(const LineGlyphs&) const = default;
};

LineGlyphs glyphsOf(Id line, CFIndex start) {
  LineGlyphs out;
  Id runs = abi::CTLineGetGlyphRuns(line);
  for (CFIndex i = 0; i < abi::CFArrayGetCount(runs); i++) {
    RunGlyphs r = glyphsOfRun(abi::CFArrayGetValueAtIndex(runs, i));
    out.ids.insert(out.ids.end(), r.ids.begin(), r.ids.end());
    for (const CGPoint& p : r.positions) out.xs.push_back(p.x);
    // Indices count from the start of the paragraph; taking the line's start away lets them be
    // compared with a reference text that begins at 0.
    for (CFIndex u : r.indices) out.units.push_back(u - start);
  }
  return out;
}

// A paragraph is shaped once, however many lines it is broken into, and each
// line cut from that shaping (kerning and ligatures included) is the line
// its text shaped alone would give. Right-to-left text is shaped line by line.
TEST(CoreText, LinesAreCutFromOneShapingOfTheParagraph) {
  Id font = fontOf("DejaVu Sans", 14);
  std::u16string text;
  for (int i = 0; i < 40; i++) text += u"office AVATAR flaw effect Wave, \"fit\" To: ";
  Id typesetter = typesetterOf(text, font, 0);
  CFIndex n = static_cast<CFIndex>(text.size());
  int lines = 0;
  for (CFIndex start = 0; start < n; lines++) {
    CFIndex length = abi::CTTypesetterSuggestLineBreak(typesetter, start, 150);
    // A length of 0 would leave start where it is and the loop would never end, so the test stops
    // here instead.
    ASSERT_GT(length, 0);
    Id line = abi::CTTypesetterCreateLine(typesetter, CFRange{start, length});
    Id alone =
        typesetterOf(text.substr(static_cast<size_t>(start), static_cast<size_t>(length)), font, 0);
    // The reference comes from a typesetter of its own, which keeps its shaping out of the count
    // checked after the loop.
    Id reference = abi::CTTypesetterCreateLine(alone, CFRange{0, 0});
    EXPECT_EQ(glyphsOf(line, start), glyphsOf(reference, 0)) << "line " << lines;
    for (Id r : {reference, alone, line}) release(r);
    start += length;
  }
  EXPECT_GT(lines, 40);
  // The total is still the paragraph's length after all the lines were made, so none of them was
  // shaped again.
  EXPECT_EQ(UnitsShapedBy(reinterpret_cast<const void*>(typesetter)), static_cast<size_t>(n));
  release(typesetter);

  std::u16string hebrew = u"\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd ";
  Id rtl = typesetterOf(hebrew + hebrew, font, 1);
  abi::CTTypesetterSuggestLineBreak(rtl, 0, 1000);
  Id first = abi::CTTypesetterCreateLine(rtl, CFRange{0, 10});
  Id second = abi::CTTypesetterCreateLine(rtl, CFRange{10, 10});
  // The text is 20 units long: 20 for the whole, then 10 for each of the two lines, make 40.
  EXPECT_EQ(UnitsShapedBy(reinterpret_cast<const void*>(rtl)), 40u);
  for (Id r : {second, first, rtl, font}) release(r);
}

TEST(CoreGraphics, DrawsGlyphCoverageIntoAlphaContexts) {
  Id font = fontOf("DejaVu Sans", 20);
  std::vector<uint8_t> pixels(40 * 40);
  Id context = abi::CGBitmapContextCreate(pixels.data(), 40, 40, 8, 40, 0, kAlphaOnly);
  ASSERT_NE(context, 0u);
  // With one byte per pixel a row of 40 pixels needs 40 bytes; a stride of 20 would make rows
  // overlap, so no context is made.
  EXPECT_EQ(abi::CGBitmapContextCreate(pixels.data(), 40, 40, 8, 20, 0, kAlphaOnly), 0u);
  hb_codepoint_t h = 0;
  hb_font_get_nominal_glyph(darwin::ObjectAs<FontObject>(font).hb, 'H', &h);
  uint16_t glyph = static_cast<uint16_t>(h);
  CGPoint at{5, 10};
  abi::CTFontDrawGlyphs(font, &glyph, &at, 1, context);
  // The H stands on y = 10 from the bottom: rows above it have ink, rows below none.
  auto rowInk = [&](int row) {
    return *std::max_element(pixels.begin() + row * 40, pixels.begin() + row * 40 + 40);
  };
  // Rows are stored from the top. Row 25 lies 14 to 15 above the bottom, inside the H, which
  // reaches from 10 to about 24.6. Row 35 lies 4 to 5 above it, under the baseline.
  EXPECT_GT(rowInk(40 - 15), 200);
  EXPECT_EQ(rowInk(40 - 5), 0);
  CGRect bounds = abi::CTFontGetBoundingRectsForGlyphs(font, 0, &glyph, nullptr, 1);
  EXPECT_NEAR(bounds.size.height, 14.6, 0.2);
  abi::CGContextRelease(context);
  release(font);
}

TEST(CoreText, FontsFromDataAndJunk) {
  Install();
  std::vector<uint8_t> junk(64, 1);
  Id data = darwin::NewData(junk);
  // Bytes that are no font must give null, not an empty list of descriptors.
  EXPECT_EQ(abi::CTFontManagerCreateFontDescriptorsFromData(data), 0u);
  release(data);
}

}  // namespace
}  // namespace standin::coretext
