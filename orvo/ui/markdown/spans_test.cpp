/*
 * Builds rich text from short Markdown sources and compares its spans, pieces, marks and objects
 * with expected values, along with a check of which blocks hold only images. The fixture's
 * constructor parses the text, aims the builder and picks a block; a test then sets callbacks such
 * as fade, notes or math, and must do so before run, since the build uses them. The result lands
 * in the fixture's para, which the text, spans and keys helpers read, so they are empty until run.
 * Two tests hold cost rather than output: stack depth under deep nesting, and tag lookups under
 * many open tags.
 */
#include "orvo/ui/markdown/spans.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/testing/small_stack.h"
#include "orvo/ui/style/theme.h"

namespace orvo::markdown {
namespace {

// A document of one text, a theme and a builder over its first block with
// inlines (or the block given).
struct built {
  parser::Document doc{63};
  Theme th = DefaultTheme(ui::LightTheme());
  spanBuilder sb;
  para p;

  explicit built(std::string_view text) {
    EXPECT_TRUE(doc.Set(text));
    // The builder keeps plain pointers to this object's own members, so a fixture must stay where
    // it was made: the builder of a copy would still point at the first one's document and theme.
    sb.d = &doc;
    sb.th = &th;
    sb.block = firstWithInlines();
  }
  // Starts at 1 to pass over the root, and falls back to block 0 when no block has inlines, so
  // that an empty source still gives a block to build.
  int firstWithInlines() {
    for (int i = 1; i < doc.Len(); i++) {
      if (!doc.Inlines(i).empty()) return i;
    }
    return 0;
  }
  para& run() {
    sb.build(&p, spanStyle{});
    return p;
  }
  // Goes through the pieces rather than the flat span list, so a span that no piece covers, or
  // that two cover, shows up as wrong text.
  std::string text() const {
    std::string s;
    for (const piece& pc : p.pieces) {
      for (const ui::Span& sp : p.spansOf(pc)) s += sp.Text;
    }
    return s;
  }
  std::vector<ui::Span> spans() const {
    std::vector<ui::Span> all;
    for (const piece& pc : p.pieces) {
      const std::span<const ui::Span> own = p.spansOf(pc);
      all.insert(all.end(), own.begin(), own.end());
    }
    return all;
  }
  std::vector<int> keys() const {
    std::vector<int> k;
    for (const piece& pc : p.pieces) k.push_back(pc.link);
    return k;
  }
};

// Writes each mark as rune:src-end, then = for an exact run or ~ for one whose text differs from
// its source: "2:2-7~ " is a run at display position 2 made from bytes 2 to 7.
std::string showMarks(const para& p) {
  std::string s;
  for (const runMark& m : p.marks) {
    s += std::to_string(m.rune) + ":" + std::to_string(m.src) + "-" + std::to_string(m.end) +
         (m.exact ? "=" : "~") + " ";
  }
  return s;
}

TEST(SpanBuilder, GroupsRunsIntoPiecesByLink) {
  built a("a [b](u) c");
  a.run();
  ASSERT_EQ(a.keys().size(), 3u);
  EXPECT_EQ(a.keys()[0], kNoLink);
  EXPECT_GE(a.keys()[1], 0);
  EXPECT_EQ(a.keys()[2], kNoLink);
  EXPECT_EQ(a.text(), "a b c");

  // The reference splits the link: x and y share the link's key but are not adjacent, so they make
  // two pieces with the reference's between them.
  built b("[x[^n]y](u)\n\n[^n]: note\n");
  b.sb.notes = [](std::string_view label) { return label == "n" ? 1 : 0; };
  b.run();
  ASSERT_EQ(b.keys().size(), 3u)
      << "the reference has a piece of its own, and link text after it a new one";
  EXPECT_EQ(b.keys()[0], b.keys()[2]);
  EXPECT_LE(b.keys()[1], -2);
  EXPECT_EQ(b.text(), "x[1]y");
  const ui::Span& ref = b.p.spansOf(b.p.pieces[1])[0];
  EXPECT_EQ(ref.Color, b.th.Link);
  EXPECT_FLOAT_EQ(ref.Size, b.th.FontSize * 0.75f);

  built empty("");
  EXPECT_TRUE(empty.run().pieces.empty());
  EXPECT_TRUE(empty.p.marks.empty());
  // With no marks to look in, even a position past the end maps to offset 0.
  EXPECT_EQ(empty.p.sourceAt(empty.doc.Source(), 3, /*before=*/false), 0);
}

// Emphasis nests once per opener, so a paragraph of a few hundred kilobytes
// holds tens of thousands of levels; a link at the bottom checks that each
// level's style and link come back on the way out.
TEST(SpanBuilder, DeeplyNestedEmphasisBuildsOnASmallStack) {
  constexpr int kLevels = 50000;
  std::string text;
  for (int i = 0; i < kLevels; i++) text += "*a ";
  text += "[b](u)";
  for (int i = 0; i < kLevels; i++) text += " c*";
  built a(text);
  // The constructor has already parsed the text and asked for its inlines, so only the build runs
  // on the small stack.
  base::testing::OnSmallStack([&] { a.run(); });
  std::string want;
  for (int i = 0; i < kLevels; i++) want += "a ";
  want += "b";
  for (int i = 0; i < kLevels; i++) want += " c";
  EXPECT_EQ(a.text(), want);
  // Runs from every level share the plain key, so 50000 levels on each side of the link still make
  // one piece each.
  ASSERT_EQ(a.keys().size(), 3u);
  EXPECT_EQ(a.keys()[0], kNoLink);
  EXPECT_GE(a.keys()[1], 0);
  EXPECT_EQ(a.keys()[2], kNoLink);
  const std::vector<ui::Span> spans = a.spans();
  EXPECT_TRUE(std::all_of(spans.begin(), spans.end(), [](const ui::Span& s) { return s.Italic; }));
}

TEST(SpanBuilder, MapsDisplayPositionsToTheSource) {
  built a("x &amp; y");
  a.run();
  EXPECT_EQ(a.text(), "x & y");
  EXPECT_EQ(showMarks(a.p), "0:0-2= 2:2-7~ 3:7-9= ");
  const std::string_view src = a.doc.Source();
  struct Case {
    int rune;
    bool before;
    int want;
  };
  // The entity is five bytes but one rune, so position 3 is byte 7 and position 4 is 7 + 1 = 8.
  // Position 5, past the last rune, gives the end of the last run.
  const Case cases[] = {{0, false, 0}, {1, false, 1}, {2, false, 2}, {3, false, 7},
                        {3, true, 7},  {5, false, 9}, {2, true, 2},  {4, false, 8}};
  for (const Case& c : cases)
    EXPECT_EQ(a.p.sourceAt(src, c.rune, c.before), c.want) << c.rune << " " << c.before;

  built b("\\*");
  b.run();
  EXPECT_EQ(b.text(), "*");
  EXPECT_EQ(showMarks(b.p), "0:0-2~ ");

  // The asterisks at bytes 3 to 5 are in no run, so position 3 has two answers: 5, where cd
  // starts, or 3, where the text before it ends.
  built c("ab **cd**");
  c.run();
  EXPECT_EQ(showMarks(c.p), "0:0-3= 3:5-7= ");
  EXPECT_EQ(c.p.sourceAt(c.doc.Source(), 3, /*before=*/false), 5);
  EXPECT_EQ(c.p.sourceAt(c.doc.Source(), 3, /*before=*/true), 3)
      << "ends at the end of the run before";
}

TEST(SpanBuilder, SplitsFadingRunsOnRuneBoundaries) {
  // The literal is in two parts because b and c are hex digits and would be read as part of the
  // escape before them.
  built a(
      "a\xC3\xA9"
      "bc");
  // Opacity drops at byte 2, inside the two-byte rune at bytes 1 and 2. The rune keeps the opacity
  // of its first byte, so the first split comes at byte 3, where b starts.
  a.sb.fade = [](int o) { return o < 2 ? 1.0f : o < 4 ? 0.5f : 0.25f; };
  a.run();
  const std::vector<ui::Span> spans = a.spans();
  ASSERT_EQ(spans.size(), 3u);
  EXPECT_EQ(spans[0].Text, "a\xC3\xA9");
  EXPECT_EQ(spans[1].Text, "b");
  EXPECT_EQ(spans[2].Text, "c");
  EXPECT_EQ(spans[0].Color.A, 0) << "opaque runs keep the element's colour";
  EXPECT_EQ(spans[1].Color.A, 128);
  EXPECT_EQ(spans[2].Color.A, 64);
  EXPECT_TRUE(a.p.fading);
  EXPECT_EQ(showMarks(a.p), "0:0-3= 2:3-4= 3:4-5= ");
}

// The rich text of a plain cell made from its source is the one its parsed
// inlines make: the same spans, pieces, marks and runes, in a base style of
// its own and while the cell fades in alike.
TEST(SpanBuilder, APlainCellsSourceMakesItsParsedRichText) {
  built a("| h |\n|---|\n| r\xC3\xA9w 12, (a) + b |\n");
  // The last cell found wins, which is the body cell and not the header's.
  int cell = -1;
  for (int i = 1; i < a.doc.Len(); i++) {
    if (a.doc.Block(i).Kind == parser::KindTableCell) cell = i;
  }
  ASSERT_GT(cell, 0);
  const parser::SourceLine line = a.doc.Line(cell, 0);
  ASSERT_TRUE(parser::PlainInlines(line.Text()));
  a.sb.block = cell;
  spanStyle strong;
  strong.weight = 700;
  for (bool fading : {false, true}) {
    // Byte 18 is the space after the first word, which starts at byte 14, so the fading cell
    // splits there into two spans. The fade stays set for the rest of the loop, hence false comes
    // first.
    if (fading) a.sb.fade = [](int o) { return o < 18 ? 1.0f : 0.5f; };
    for (const spanStyle& style : {spanStyle{}, strong}) {
      SCOPED_TRACE(fading);
      // A copy, not a reference: plainScratch fills the same para of the builder, and a reference
      // would compare the result with itself.
      const para parsed = a.sb.scratch(style);
      const para& plain = a.sb.plainScratch(line.Text(), line.Start(), style);
      EXPECT_EQ(plain.spans, parsed.spans);
      EXPECT_EQ(plain.pieces.size(), parsed.pieces.size());
      EXPECT_EQ(showMarks(plain), showMarks(parsed));
      EXPECT_EQ(plain.runes, parsed.runes);
      EXPECT_EQ(plain.fading, parsed.fading);
      EXPECT_EQ(plain.spans.size(), fading ? 2u : 1u);
    }
  }
}

TEST(SpanBuilder, InlineHTMLTags) {
  struct Case {
    std::string_view md;
    std::string_view text;
  };
  // An unknown tag stays as text, a closing tag with nothing open vanishes, a self-closed b opens
  // nothing, and br breaks the line in its closing form too.
  const Case cases[] = {
      {"<span>x</span>", "<span>x</span>"},
      {"</b>a", "a"},
      {"<b/>a", "a"},
      {"a<br>b</br>c", "a\nb\nc"},
  };
  for (const Case& c : cases) {
    built a(c.md);
    a.run();
    EXPECT_EQ(a.text(), c.text) << c.md;
    for (const ui::Span& sp : a.spans()) EXPECT_EQ(sp.Weight, 0) << c.md;
  }

  built bold("<b>x</b> y");
  bold.run();
  ASSERT_EQ(bold.spans().size(), 2u);
  EXPECT_EQ(bold.spans()[0].Weight, bold.th.StrongWeight);
  EXPECT_EQ(bold.spans()[1].Weight, 0);

  built sup("<sup><code>x</code></sup>");
  sup.run();
  ASSERT_EQ(sup.spans().size(), 1u);
  const ui::Span sp = sup.spans()[0];
  // The code size comes first and the superscript shrinks it by 0.75, while the corner radius
  // follows the code size before that shrinking, with a floor of 3.
  const float code = sup.th.FontSize * sup.th.CodeSize;
  EXPECT_FLOAT_EQ(sp.Size, code * 0.75f);
  EXPECT_FLOAT_EQ(sp.Radius, std::max(code * 0.25f, 3.0f));
  EXPECT_EQ(sp.Font, sup.th.CodeFont);
  EXPECT_EQ(sp.Background, sup.th.CodeBackground);
}

// A closing tag ends the last of its own name that is open, whatever opened
// after it, and one that is not open ends nothing.
TEST(SpanBuilder, InlineHTMLTagsCloseByName) {
  struct Case {
    std::string_view md;
    std::string_view bold;    // one letter per span: b bold, - not
    std::string_view italic;  // i italic, - not
  };
  // Tags that look the same are still counted apart: a closing strong leaves b open, and in the
  // last case y stays italic because i is open after em has closed. With b nested twice, one
  // closing tag leaves one open.
  const Case cases[] = {
      {"<b><i>x</b>y</i>z", "b--", "ii-"},
      {"<b>x</strong>y</b>z", "bb-", "---"},
      {"<b><b>x</b>y</b>z", "bb-", "---"},
      {"<em>x<i>y</em>z</i>w", "----", "iii-"},
  };
  for (const Case& c : cases) {
    built a(c.md);
    a.run();
    std::string bold, italic;
    for (const ui::Span& sp : a.spans()) {
      bold += sp.Weight == a.th.StrongWeight ? 'b' : '-';
      italic += sp.Italic ? 'i' : '-';
    }
    EXPECT_EQ(bold, c.bold) << c.md;
    EXPECT_EQ(italic, c.italic) << c.md;
  }
}

// Every text looks at the tags open before it: a paragraph of many opened
// tags costs no more per text than one of a few.
TEST(SpanBuilder, ManyOpenTagsCostEachTextABoundedLook) {
  constexpr int kTags = 20000;
  std::string md;
  for (int k = 0; k < kTags; k++) md += "<b>x";
  for (int k = 0; k < kTags; k++) md += "</b>";
  md += "y";
  built a(md);
  a.run();
  const std::vector<ui::Span> spans = a.spans();
  ASSERT_FALSE(spans.empty());
  EXPECT_EQ(spans.front().Weight, a.th.StrongWeight);
  EXPECT_EQ(spans.back().Weight, 0);
  EXPECT_EQ(a.text(), std::string(kTags, 'x') + "y");
  // There are 20000 x texts and the final y, so the bound is 17 * 20001 = 340017 looks. Walking a
  // list of the open tags for each text would take about 200 million.
  EXPECT_LE(a.sb.tagLooks, kStyleTags * (kTags + 1));
}

TEST(SpanBuilder, MathAndImageFallbacks) {
  // No math callback is set here, so the formula falls back to its source in the code font,
  // without the delimiters.
  built m("a \\(x^2\\) b");
  m.run();
  EXPECT_EQ(m.text(), "a x^2 b");
  const ui::Span tex = m.spans()[1];
  EXPECT_EQ(tex.Font, m.th.CodeFont);
  EXPECT_EQ(tex.Color, m.th.Muted);
  EXPECT_FLOAT_EQ(tex.Size, m.th.FontSize * m.th.CodeSize);
  EXPECT_EQ(m.p.marks[1].src, 4) << "past the delimiter";

  built italic("*\\(x\\)*");
  italic.run();
  EXPECT_FLOAT_EQ(italic.spans()[0].Size, italic.th.FontSize)
      << "italic surroundings keep the text size";

  built typeset("a \\(x\\) b");
  int calls = 0;
  float asked = 0;
  // Stands in for a typesetter: the true says the object can be used, and the width of 8 must
  // reach the span that holds its place.
  typeset.sb.math = [&](std::string_view tex, float size) {
    calls++;
    asked = size;
    EXPECT_EQ(tex, "x");
    return std::make_pair(InlineObject{8, 10, 2, nullptr}, true);
  };
  typeset.run();
  EXPECT_EQ(calls, 1);
  EXPECT_FLOAT_EQ(asked, typeset.th.FontSize);
  // The whole formula becomes one placeholder rune at display position 2, after the two runes of
  // "a ".
  EXPECT_EQ(typeset.text(), "a \xEF\xBF\xBC b");
  ASSERT_EQ(typeset.p.objects.size(), 1u);
  EXPECT_EQ(typeset.p.objects[0].rune, 2);
  EXPECT_FLOAT_EQ(typeset.spans()[1].ObjectWidth, 8);

  // An image without alt text shows a fixed word, and one with styled alt text shows that text
  // with its markup dropped.
  built img("![](u) ![alt *x*](v)");
  img.run();
  EXPECT_EQ(img.text(), "[image] [alt x]");
  EXPECT_EQ(img.spans()[0].Color, img.th.Muted);
}

TEST(SpanBuilder, LinkIconsSitBeforeTheLinkText) {
  built a("[b](https://e.com)");
  a.sb.linkIcon = [](std::string_view dest, float) {
    EXPECT_EQ(dest, "https://e.com");
    return std::make_pair(InlineObject{12, 12, 0, nullptr}, true);
  };
  a.run();
  // One more rune sits between the icon's placeholder and the link text, so display positions in
  // the text start at 2.
  EXPECT_EQ(a.text(),
            "\xEF\xBF\xBC\xE2\x81\xA0"
            "b");
  ASSERT_EQ(a.p.objects.size(), 1u);
  EXPECT_EQ(a.p.objects[0].src, a.p.objects[0].end);
  // The icon takes the link's key, so it belongs to the same piece as the text.
  EXPECT_EQ(a.keys().size(), 1u);
}

TEST(SpanBuilder, ImagesOnly) {
  struct Case {
    std::string_view md;
    bool want;
  };
  // A space or a line break between images does not count as content, but a word or a link does.
  const Case cases[] = {{"![a](u)", true},    {"![a](u) ![b](v)", true}, {"![a](u)\n![b](v)", true},
                        {"x ![a](u)", false}, {"plain", false},          {"[l](u)", false}};
  for (const Case& c : cases) {
    built a(c.md);
    EXPECT_EQ(imagesOnly(a.doc.Inlines(a.sb.block)), c.want) << c.md;
  }
}

}  // namespace
}  // namespace orvo::markdown
