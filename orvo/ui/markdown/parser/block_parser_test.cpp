/*
 * Parses short Markdown texts into a fresh Document and checks the block table that results:
 * nesting, block fields and the text left in the blocks. Block indices in the checks are preorder
 * positions with 0 as the root, so a block's first child sits at its index plus one, and Next is
 * the index just past its whole subtree. Several cases parse again with the extensions set to 0,
 * to pin down that the same syntax then stays ordinary Markdown.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "orvo/ui/markdown/parser/document.h"
#include "orvo/ui/markdown/parser/inline_test_support.h"

namespace orvo::markdown::parser {
namespace {

using testing::kAll;

// The block tree as "kind(child, child)" with kinds abbreviated.
std::string tree(const Document& d, int i = 0) {
  // The block at i itself is left out, so the root does not show; a childless block prints without
  // parentheses, and an empty document gives an empty string.
  std::string out;
  bool first = true;
  for (int c : d.Children(i)) {
    if (!first) out += ",";
    first = false;
    out += std::string(String(d.Block(c).Kind));
    std::string inner = tree(d, c);
    if (!inner.empty()) out += "(" + inner + ")";
  }
  return out;
}

Document parsed(std::string_view text, Extensions ext = kAll) {
  Document d(ext);
  EXPECT_TRUE(d.Set(text).has_value());
  return d;
}

TEST(BlockParser, NestingIsLimitedPerLine) {
  Document d = parsed(std::string(150, '>') + " text");
  int depth = 0;
  int i = 0;
  while (d.Block(i).Next > i + 1 && d.Block(i + 1).Kind == KindQuote) {
    i++;
    depth++;
  }
  EXPECT_EQ(depth, 99);
  ASSERT_EQ(d.Block(i + 1).Kind, KindParagraph);
  // Of the 150 markers 99 became quotes, so the other 51 stay in the paragraph as text.
  EXPECT_EQ(d.Lines(i + 1), std::string(51, '>') + " text\n");
}

// Lines that each open 50 levels inside the last line's: the cap holds for
// the depth of the whole document, and what lies below it reads as text.
TEST(BlockParser, NestingIsLimitedAcrossLines) {
  auto quotes = [](int line) { return std::string(static_cast<size_t>(50 * line), '>') + " "; };
  auto items = [](int line) {
    std::string s(static_cast<size_t>(100 * (line - 1)), ' ');
    for (int k = 0; k < 50; k++) s += "- ";
    return s;
  };
  struct Case {
    const char* name;
    std::function<std::string(int)> line;
  };
  const Case cases[] = {{"quotes", quotes}, {"items", items}};
  for (const Case& c : cases) {
    std::string text;
    for (int line = 1; line <= 20; line++) text += c.line(line) + "x" + std::to_string(line) + "\n";
    Document d = parsed(text);
    int deepest = 0;
    for (int i = 1; i < d.Len(); i++) {
      int depth = 0;
      for (int a = i; a > 0; a = d.Block(a).Parent) {
        const Kind k = d.Block(a).Kind;
        depth += k == KindQuote || k == KindItem || k == KindFootnoteDefinition;
      }
      deepest = std::max(deepest, depth);
    }
    EXPECT_EQ(deepest, 99) << c.name;
    for (int line = 1; line <= 20; line++) {
      EXPECT_NE(d.HTML().find("x" + std::to_string(line)), std::string::npos) << c.name << line;
    }
  }
}

TEST(BlockParser, OrderedMarkers) {
  EXPECT_EQ(tree(parsed("1234567890. x")), "paragraph");
  // Ten digits beyond the int range: refused without overflowing (UBSan).
  EXPECT_EQ(tree(parsed("9999999999. x")), "paragraph");
  EXPECT_EQ(tree(parsed("- a\n9999999999) b")), "list(item(paragraph))");
  Document d = parsed("123456789. x");
  ASSERT_EQ(tree(d), "list(item(paragraph))");
  EXPECT_EQ(d.Block(1).Number, 123456789);
  // An ordered list can interrupt a paragraph only when it starts at 1.
  EXPECT_EQ(tree(parsed("p\n2. x")), "paragraph");
  EXPECT_EQ(tree(parsed("p\n1. x")), "paragraph,list(item(paragraph))");
  // An empty item cannot interrupt a paragraph ("- " alone would be a setext underline).
  EXPECT_EQ(tree(parsed("p\n* ")), "paragraph");
  EXPECT_EQ(tree(parsed("p\n- ")), "heading");
}

TEST(BlockParser, ListItemPadding) {
  Document three = parsed("-   x");
  EXPECT_EQ(three.Lines(3), "x\n");
  // Six spaces are too many for padding: one goes to the marker, four make the rest indented code,
  // and the sixth stays as content.
  Document six = parsed("-      x");
  EXPECT_EQ(tree(six), "list(item(code block))");
  EXPECT_EQ(six.Lines(3), " x\n");
}

TEST(BlockParser, TaskItems) {
  Document d = parsed("- [x] done\n- [ ] todo\n- [x]");
  ASSERT_EQ(tree(d), "list(item(paragraph),item(paragraph),item(paragraph))");
  EXPECT_EQ(d.Block(2).Task, TaskChecked);
  EXPECT_EQ(d.Block(4).Task, TaskUnchecked);
  // Block 6 is the third item: with nothing after the bracket, [x] is plain text and not a task
  // marker.
  EXPECT_EQ(d.Block(6).Task, TaskNone);
  EXPECT_EQ(d.Lines(7), "[x]\n");
  EXPECT_EQ(parsed("- [x] done", 0).Block(2).Task, TaskNone);
}

TEST(BlockParser, Tables) {
  Document d = parsed("a | b\n--- | ---\nc | d | e\nf");
  ASSERT_EQ(tree(d),
            "table(table row(table cell,table cell),table row(table cell,table cell),"
            "table row(table cell,table cell))");
  EXPECT_TRUE(d.Block(2).Header);
  EXPECT_EQ(d.Block(1).Align, (std::vector<Align>{AlignNone, AlignNone}));
  // The one-cell row gets an empty second cell.
  EXPECT_EQ(d.LineCount(d.Block(d.Len() - 1).Parent + 2), 0);

  // Three header cells do not match two delimiter cells, and the third line does not turn the
  // second into a header either, so all three remain one paragraph.
  Document mismatch = parsed("a | b | c\n--- | ---\n--- | ---");
  EXPECT_EQ(tree(mismatch), "paragraph");
  EXPECT_EQ(mismatch.LineCount(1), 3);

  // Just the last line of the paragraph becomes the header; the lines before it stay behind as
  // their own paragraph.
  Document joined = parsed("p\nq\n| a |\n|---|");
  ASSERT_EQ(tree(joined), "paragraph,table(table row(table cell))");
  EXPECT_EQ(joined.Lines(1), "p\nq\n");

  EXPECT_EQ(tree(parsed("[a]: /u\n| x |\n|---|")), "table(table row(table cell))");
  EXPECT_EQ(tree(parsed("| x |\n|---|", 0)), "paragraph");
}

TEST(BlockParser, TablePaddingIsBounded) {
  // A 20,000-column header over one-byte rows would pad 2 billion cells.
  std::string text;
  for (int k = 0; k < 20000; k++) text += "|a";
  text += "\n";
  for (int k = 0; k < 20000; k++) text += "|-";
  text += "\n";
  for (int k = 0; k < 100000; k++) text += "x\n";
  Document d = parsed(text);
  EXPECT_LT(d.Len(), 300000);
  EXPECT_EQ(d.Block(1).Kind, KindTable);
  // Once the padding limit is reached the table ends, and the remaining lines read as a paragraph
  // right after it.
  EXPECT_EQ(d.Block(d.Block(1).Next).Kind, KindParagraph);
}

TEST(BlockParser, MathBlocks) {
  Document d = parsed("$$\nx\n$$");
  ASSERT_EQ(tree(d), "math block");
  EXPECT_EQ(d.LineCount(1), 1);
  // A math block that has met its closing delimiter is not reported open, even when the source
  // ends right there.
  EXPECT_FALSE(d.Block(1).Open);
  Document one = parsed("$$ x $$");
  ASSERT_EQ(tree(one), "math block");
  EXPECT_EQ(one.Lines(1), "x\n");
  EXPECT_EQ(tree(parsed("$$ x $$ y")), "paragraph");
  Document open = parsed("\\[\nx");
  ASSERT_EQ(tree(open), "math block");
  EXPECT_TRUE(open.Block(1).Open);
  EXPECT_EQ(tree(parsed("$$\nx\n$$", 0)), "paragraph");
  EXPECT_EQ(tree(parsed("$$\nx\n$$\ntext")), "math block,paragraph");
}

TEST(BlockParser, FootnoteDefinitions) {
  Document d = parsed("[^n]: text\n    more\n\nafter");
  ASSERT_EQ(tree(d), "footnote definition(paragraph),paragraph");
  EXPECT_EQ(d.Block(1).Label(), "n");
  EXPECT_EQ(d.Lines(2), "text\nmore\n");
  EXPECT_EQ(d.Footnote("N"), 1);
}

TEST(BlockParser, Fences) {
  EXPECT_EQ(tree(parsed("```\na\n````\nb")), "code block,paragraph");
  // A closing fence needs at least as many backticks as the opening one, so three cannot close
  // four.
  Document shorter = parsed("````\na\n```\nb");
  EXPECT_EQ(tree(shorter), "code block");
  EXPECT_TRUE(shorter.Block(1).Open);
  EXPECT_EQ(tree(parsed("``` a`b\nx")), "paragraph");
  Document info = parsed("``` go\\! &amp; x\ncode\n```");
  EXPECT_EQ(info.Block(1).Info(), "go! & x");
  EXPECT_EQ(info.Block(1).Language(), "go!");
  // End takes in the closing fence: 16 bytes of opening line, 4 of code, 3 of fence and two
  // newlines make 25.
  EXPECT_EQ(info.Block(1).End, 25);
}

TEST(BlockParser, ByteOrderMarkIsNotContent) {
  Document d = parsed("\xEF\xBB\xBF# Title");
  ASSERT_EQ(tree(d), "heading");
  EXPECT_EQ(d.Lines(1), "Title\n");
}

TEST(BlockParser, DefinitionBeforeUnderline) {
  // Once the definition is taken out nothing is left for === to underline, so it becomes text
  // itself.
  Document d = parsed("[a]: /u\n===");
  ASSERT_EQ(tree(d), "paragraph");
  EXPECT_EQ(d.Lines(1), "===\n");
  EXPECT_EQ(d.HTML(), "<p>===</p>\n");
}

TEST(BlockParser, PositionsAndOpenFlags) {
  Document d = parsed("- a\n- b\n\n  c");
  const Block& list = d.Block(1);
  EXPECT_EQ(list.Start, 0);
  EXPECT_EQ(list.End, 12);
  // The blank line between b and c, both in the second item, makes the whole list loose.
  EXPECT_FALSE(list.Tight);
  EXPECT_TRUE(list.Open);
  EXPECT_EQ(d.Block(0).Next, d.Len());
  // An item with no content still covers its one-byte marker.
  Document empty = parsed("-");
  EXPECT_EQ(empty.Block(2).End, empty.Block(2).Start + 1);
}

TEST(BlockParser, KindNames) {
  EXPECT_EQ(String(KindMathBlock), "math block");
  EXPECT_EQ(String(static_cast<Kind>(14)), "unknown");
  EXPECT_EQ(String(InlineFootnoteRef), "footnote reference");
  EXPECT_EQ(String(static_cast<InlineKind>(12)), "unknown");
}

}  // namespace
}  // namespace orvo::markdown::parser
