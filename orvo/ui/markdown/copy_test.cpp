/*
 * Runs the copy functions over small markdown documents and compares the text, markdown and HTML
 * they give. A fixture parses the source and records drawn elements without a window; its select
 * method then builds the selection that a test hands to copyText, copyMarkdown or copyData.
 * Elements are addressed by their order among the drawn texts, and offsets count runes of the
 * drawn text, not of the markdown. The last test uses the same fixture to check footnote numbers.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/utf8.h"
#include "orvo/ui/markdown/state.h"

namespace orvo::markdown {
namespace {

// A view state over a text with one drawn element per paragraph-like block
// (id = block + 100, its rich text) and per code block (its lines), as the
// view records them.
struct copyFixture {
  viewState st;
  Options o;
  std::vector<std::string> texts;  // drawn text by element, in order
  std::vector<uint64_t> ids;

  explicit copyFixture(std::string_view md, parser::Extensions ext = 63, Options opts = {})
      : o(std::move(opts)) {
    // The state keeps the address of the fixture's own options, so the fixture must stay where it
    // was built.
    st.o = &o;
    st.doc = std::make_unique<parser::Document>(ext);
    EXPECT_TRUE(st.doc->Set(md));
    st.th = DefaultTheme(ui::LightTheme());
    // Comes before the paragraphs are built, because their drawn text contains the note numbers.
    st.numberNotes();
    for (int i = 1; i < st.doc->Len(); i++) {
      const parser::Block& b = st.doc->Block(i);
      if (b.Kind == parser::KindCodeBlock) {
        // Trailing line breaks are dropped so that the end of the text is the last rune of code.
        std::string lines = st.doc->Lines(i);
        while (!lines.empty() && lines.back() == '\n') lines.pop_back();
        record(i, 0, lines);
        continue;
      }
      if (b.Kind != parser::KindParagraph && b.Kind != parser::KindHeading &&
          b.Kind != parser::KindTableCell)
        continue;
      // The copy code looks this same paragraph up again through cachedPara.
      const para& p = st.paraOf(i, spanStyle{});
      std::string text;
      for (const ui::Span& sp : p.spans) text += sp.Text;
      record(i, -1, text);
    }
  }
  void record(int block, int line, std::string text) {
    // Grows in step with ids and texts. Lists, items and rows get no element, so in "- one\n- two"
    // the two paragraphs are elements 0 and 1.
    st.elems.push_back(elemInfo{static_cast<uint64_t>(block + 100), block, line});
    ids.push_back(static_cast<uint64_t>(block + 100));
    texts.push_back(std::move(text));
  }
  // The selection from rune a of element i to rune b of element j; -1 for
  // b means the end of element j.
  std::vector<ui::SelectedText> select(size_t i, int a, size_t j, int b) const {
    std::vector<ui::SelectedText> sel;
    // Texts between the two ends are selected whole; when i equals j, both offsets apply to the
    // one text.
    for (size_t k = i; k <= j; k++) {
      const int len = static_cast<int>(base::RuneCount(texts[k]));
      sel.push_back(ui::SelectedText{ids[k], texts[k], k == i ? a : 0, k == j && b >= 0 ? b : len});
    }
    return sel;
  }
};

TEST(Copy, ClosesTheMarkdownOfASelection) {
  struct Case {
    std::string_view md;
    size_t from;
    int a;
    size_t to;
    int b;
    std::string_view text;
    std::string_view markdown;
  };
  // The code rows show that fences need both ends: runes 2 to 8 reach the end of the 8 runes but
  // miss the start. In the last table row neither "b" begins its row nor "c" ends its own, so no
  // outer pipe is added, and the delimiter row comes along because it lies between them.
  const Case cases[] = {
      {"**bold**", 0, 1, 0, 3, "ol", "**ol**"},
      {"see [ext](u) now", 0, 5, 0, 7, "xt", "[xt](u)"},
      {"a `code` b", 0, 3, 0, 5, "od", "`od`"},
      {"# Title\n\npara", 0, 0, 0, -1, "Title", "# Title"},
      {"- one\n- two\n", 0, 0, 0, -1, "one", "- one"},
      {"- one\n- two\n", 0, 0, 1, -1, "one\ntwo", "- one\n- two"},
      {"- one\n\n- two\n", 0, 0, 1, -1, "one\n\ntwo", "- one\n\n- two"},
      {"p1\n\np2", 0, 0, 1, -1, "p1\n\np2", "p1\n\np2"},
      {"```go\nx := 1\ny\n```\n", 0, 0, 0, -1, "x := 1\ny", "```go\nx := 1\ny\n```"},
      {"```go\nx := 1\ny\n```\n", 0, 0, 0, 3, "x :", "x :"},
      {"```go\nx := 1\ny\n```\n", 0, 2, 0, 8, ":= 1\ny", ":= 1\ny"},
      {"| a | b |\n|---|---|\n| c | d |\n", 0, 0, 1, -1, "a\tb", "| a | b |"},
      {"| a | b |\n|---|---|\n| c | d |\n", 1, 0, 2, -1, "b\nc", "b |\n|---|---|\n| c"},
  };
  for (const Case& c : cases) {
    copyFixture f(c.md);
    const std::vector<ui::SelectedText> sel = f.select(c.from, c.a, c.to, c.b);
    EXPECT_EQ(f.st.copyText(sel), c.text) << c.md;
    EXPECT_EQ(f.st.copyMarkdown(sel), c.markdown) << c.md;
  }
}

// The formula comes back with its dollar signs, while the link's icon, having no source, leaves
// nothing in the text.
TEST(Copy, ObjectsCopyTheirSource) {
  Options o;
  o.InlineMath = [](std::string_view, float) {
    return std::make_pair(InlineObject{10, 10, 2, nullptr}, true);
  };
  o.LinkIcon = [](std::string_view, float) {
    return std::make_pair(InlineObject{10, 10, 0, nullptr}, true);
  };
  copyFixture f("a $x^2$ [b](https://e.com)", 63 | parser::ExtDollarMath, o);
  EXPECT_EQ(f.st.copyText(f.select(0, 0, 0, -1)), "a $x^2$ b");
}

TEST(Copy, EmptySelectionAndUnknownElements) {
  copyFixture f("**a** b");
  EXPECT_EQ(f.st.copyMarkdown({}), "**a** b");
  // Ids in the fixture start above 100, so 7 and 8 have no record. The texts are joined by a line
  // break, and the markdown falls back to the plain text.
  const std::vector<ui::SelectedText> foreign = {ui::SelectedText{7, "zz", 0, 2},
                                                 ui::SelectedText{8, "yy", 0, 1}};
  EXPECT_EQ(f.st.copyText(foreign), "zz\ny");
  EXPECT_EQ(f.st.copyMarkdown(foreign), "zz\ny");
}

TEST(Copy, DataOffersThreeForms) {
  copyFixture f("**bold**");
  const transfer::Data d = f.st.copyData(f.select(0, 1, 0, 3));
  EXPECT_EQ(d.Read("text/plain").value(), "ol");
  EXPECT_EQ(d.Read("text/markdown").value(), "**ol**");
  // Made from the closed "**ol**", which is why the strong element survives a selection inside it.
  EXPECT_EQ(d.Read("text/html").value(), "<meta charset=\"utf-8\"><p><strong>ol</strong></p>\n");
  const transfer::Data md = markdownData("# x");
  EXPECT_EQ(md.Read("text/markdown").value(), "# x");
  EXPECT_EQ(md.Read("text/plain").value(), "# x");
}

TEST(Copy, RuneSlice) {
  struct Case {
    int start, end;
    std::string_view want;
  };
  // The accented letter is two bytes, so runes 1 to 3 give three bytes. The rest cover an end past
  // the text, a start past it, a reversed range and an empty one at the very end.
  const Case cases[] = {
      {1, 3, "\xC3\xA9l"}, {0, 99, "h\xC3\xA9llo"}, {9, 10, ""}, {3, 1, ""}, {5, 5, ""}};
  for (const Case& c : cases)
    EXPECT_EQ(runeSlice("h\xC3\xA9llo", c.start, c.end), c.want) << c.start;
}

TEST(Footnotes, LabelsDifferingInCaseShareANumber) {
  copyFixture f("x[^a] y[^b]\n\n[^a]: one\n[^A]: two\n[^b]: three\n");
  EXPECT_EQ(f.st.noteNumber("a"), 1);
  EXPECT_EQ(f.st.noteNumber("A"), 1);
  // The second spelling of "a" uses up no number, so "b" gets 2, and an unknown label gives 0.
  EXPECT_EQ(f.st.noteNumber("b"), 2);
  EXPECT_EQ(f.st.noteNumber("zz"), 0);
  EXPECT_EQ(f.texts[0], "x[1] y[2]");
}

}  // namespace
}  // namespace orvo::markdown
