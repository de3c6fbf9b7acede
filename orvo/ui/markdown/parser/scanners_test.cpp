/*
 * Pins the scanners to short literal inputs, mostly by the exact byte length each one reports,
 * with 0 meaning no match. Vectors and the HTML memo are handed from one call to the next inside a
 * test, so several checks also depend on what the previous call left behind. The last two tests
 * cover decoding: first entities by themselves, then unescaping whole strings and mapping decoded
 * offsets back to the raw text.
 */
#include "orvo/ui/markdown/parser/scanners.h"

#include <gtest/gtest.h>

#include "orvo/ui/markdown/parser/entity.h"

namespace orvo::markdown::parser::detail {
namespace {

TEST(Scanners, ATXHeadingOpening) {
  // Seven marks are one too many for a heading, and a mark directly followed by text is none
  // either; a lone mark at the end of the text still counts.
  EXPECT_EQ(scanATXStart("####### x", 0), 0);
  EXPECT_EQ(scanATXStart("#\tx", 0), 2);
  EXPECT_EQ(scanATXStart("#x", 0), 0);
  EXPECT_EQ(scanATXStart("##  x", 0), 4);
  EXPECT_EQ(scanATXStart("#", 0), 1);
}

TEST(Scanners, Fences) {
  EXPECT_EQ(scanOpenFence("~~~ a`b", 0), 3);
  // A backtick fence may not have a backtick later on its line, since that could be inline code; a
  // tilde fence may.
  EXPECT_EQ(scanOpenFence("``` a`b", 0), 0);
  EXPECT_EQ(scanOpenFence("````go", 0), 4);
  EXPECT_EQ(scanOpenFence("``", 0), 0);
}

TEST(Scanners, FootnoteDefinition) {
  EXPECT_EQ(scanFootnoteDef("[^a b]: x", 0), 0);
  // No blank is needed after the colon, but blanks found there are counted: 6 bytes here, 8 with
  // the two spaces below.
  EXPECT_EQ(scanFootnoteDef("[^ab]:x", 0), 6);
  EXPECT_EQ(scanFootnoteDef("[^ab]:  x", 0), 8);
  EXPECT_EQ(scanFootnoteDef("[^]: x", 0), 0);
  EXPECT_EQ(scanFootnoteDef("[^a] x", 0), 0);
}

TEST(Scanners, HTMLBlockStarts) {
  struct Case {
    std::string_view line;
    int kind;
    int kind7;
  };
  // The two scanners are asked separately, so a complete div tag answers both 6 and 7. Kind 1
  // needs only the tag name, while kind 7 needs a whole tag with nothing but blanks after it,
  // which is why the x tag followed by y gives 0.
  const Case cases[] = {
      {"<DIV class=x>", 6, 7}, {"<div-x>", 0, 7}, {"<custom-tag>", 0, 7}, {"<pre", 1, 0},
      {"</pre>", 0, 7},        {"<!-- c", 2, 0},  {"<?php", 3, 0},        {"<!DOCTYPE html>", 4, 0},
      {"<![CDATA[x", 5, 0},    {"<pre>x", 1, 0},  {"<a href='x>", 0, 0},  {"<td/>", 6, 7},
      {"<x> y", 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(scanHTMLBlockStart(c.line, 0), c.kind) << c.line;
    EXPECT_EQ(scanHTMLBlockStart7(c.line, 0), c.kind7) << c.line;
  }
  EXPECT_TRUE(htmlBlockEnds(1, "x </SCRIPT> y"));
  EXPECT_TRUE(htmlBlockEnds(2, "a -->"));
  // Kind 6 has no terminator text, so the content of a line does not end it.
  EXPECT_FALSE(htmlBlockEnds(6, "anything"));
}

TEST(Scanners, Tags) {
  EXPECT_EQ(scanOpenTag("<a href='x>", 0), 0);
  EXPECT_EQ(scanOpenTag("<a\nhref=x>", 0), 10);
  EXPECT_EQ(scanOpenTag("<a b c=\"d\" />", 0), 13);
  EXPECT_EQ(scanOpenTag("<a b=>", 0), 0);
  EXPECT_EQ(scanClosingTag("</a >", 0), 5);
  htmlMemo memo;
  // The shortest comments reuse dashes of their own opener for the terminator, so 5 and 6 bytes
  // are complete.
  EXPECT_EQ(scanHTMLTag("<!-->", 0, &memo), 5);
  EXPECT_EQ(scanHTMLTag("<!--->", 0, &memo), 6);
  EXPECT_EQ(scanHTMLTag("<!-- a --> b", 0, &memo), 10);
  EXPECT_EQ(scanHTMLTag("<? x ?>", 0, &memo), 7);
  EXPECT_EQ(scanHTMLTag("<!X y>", 0, &memo), 6);
  EXPECT_EQ(scanHTMLTag("<![CDATA[ ]]>", 0, &memo), 13);
}

TEST(Scanners, HTMLMemoRemembersFailedSearches) {
  std::string text = "<!-- <!-- <!--";
  htmlMemo memo;
  EXPECT_EQ(scanHTMLTag(text, 0, &memo), 0);
  // The memo holds the offset the failed search started from. The second opener is at 5, past that
  // offset, and the memo staying 0 shows that the earlier failure still stands.
  EXPECT_EQ(memo.comment, 0);
  // A later start fails at once, without searching.
  EXPECT_EQ(scanHTMLTag(text, 5, &memo), 0);
  EXPECT_EQ(memo.comment, 0);
}

TEST(Scanners, DelimiterRows) {
  std::vector<Align> aligns;
  ASSERT_TRUE(scanDelimiterRow("|:-|-:|:-:|-|", &aligns));
  EXPECT_EQ(aligns, (std::vector<Align>{AlignLeft, AlignRight, AlignCenter, AlignNone}));
  EXPECT_FALSE(scanDelimiterRow("| - | x |", &aligns));
  ASSERT_TRUE(scanDelimiterRow(":--", &aligns));
  // The four alignments of the first row are gone: the vector is refilled, not appended to.
  EXPECT_EQ(aligns, std::vector<Align>{AlignLeft});
  EXPECT_FALSE(scanDelimiterRow("", &aligns));
  EXPECT_FALSE(scanDelimiterRow("|", &aligns));
  EXPECT_FALSE(scanDelimiterRow(":", &aligns));
}

TEST(Scanners, SplitRow) {
  std::vector<std::pair<int, int>> cells;
  std::string row = "| a \\| b | c |";
  splitRow(row, &cells);
  ASSERT_EQ(cells.size(), 2u);
  // An escaped pipe does not split the cell, and its backslash stays in the range, to be decoded
  // later.
  EXPECT_EQ(row.substr(cells[0].first, cells[0].second - cells[0].first), "a \\| b");
  EXPECT_EQ(row.substr(cells[1].first, cells[1].second - cells[1].first), "c");
  splitRow("a||b", &cells);
  // The empty middle cell counts, while the outer pipes of a row add none.
  EXPECT_EQ(cells.size(), 3u);
  splitRow("|", &cells);
  EXPECT_TRUE(cells.empty());
}

TEST(Scanners, Entities) {
  struct Case {
    std::string_view text;
    int length;
    std::string_view decoded;
  };
  // Zero, surrogates and values above U+10FFFF decode to U+FFFD but keep their full length,
  // whereas too many digits, an unknown name or no semicolon give 0. One name can yield two
  // characters, as ngE does.
  const Case cases[] = {
      {"&#0;", 4, "\xEF\xBF\xBD"},
      {"&#x110000;", 10, "\xEF\xBF\xBD"},
      {"&#12345678;", 0, ""},
      {"&copy;", 6, "\xC2\xA9"},
      {"&copy", 0, ""},
      {"&semi;", 6, ";"},
      {"&notit;", 0, ""},
      {"&#X41;", 6, "A"},
      {"&#xD800;", 8, "\xEF\xBF\xBD"},
      {"&ngE;", 5, "\xE2\x89\xA7\xCC\xB8"},
      {"&;", 0, ""},
      {"& x", 0, ""},
  };
  for (const Case& c : cases) {
    EntityRef r = Entity(c.text);
    EXPECT_EQ(r.Length, c.length) << c.text;
    EXPECT_EQ(r.Text, c.decoded) << c.text;
  }
}

TEST(Scanners, UnescapeAndMapBack) {
  EXPECT_EQ(unescapeString("a\\*b&amp;c\\q"), "a*b&c\\q");
  EXPECT_FALSE(needsUnescape("plain text"));
  std::string raw = "a\\*b&amp;c";
  std::string decoded = unescapeString(raw);
  EXPECT_EQ(literalToSource(raw, decoded, 0), 0);
  EXPECT_EQ(literalToSource(raw, decoded, 2), 3);  // past "\*"
  EXPECT_EQ(literalToSource(raw, decoded, 4), 9);  // past "&amp;"
  // An offset past the decoded text is clamped to the end of the raw text.
  EXPECT_EQ(literalToSource("abc", "abc", 7), 3);
}

}  // namespace
}  // namespace orvo::markdown::parser::detail
