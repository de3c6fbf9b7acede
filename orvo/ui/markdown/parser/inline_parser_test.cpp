/*
 * Parses short markdown texts and compares the inlines of one block, rendered as a compact string,
 * with the string expected. The table-driven tests put their rows through check(), which starts a
 * fresh parse for each row. Tests that need source offsets, block revisions or table cells build a
 * Document themselves and pick blocks by index, block 0 being the root. Extensions are set per row
 * or per document, so the same text can appear twice with different results.
 */
#include <gtest/gtest.h>

#include "orvo/ui/markdown/parser/document.h"
#include "orvo/ui/markdown/parser/inline_test_support.h"

namespace orvo::markdown::parser {
namespace {

using testing::ParseInlines;

using testing::kAll;

// One row of a test table. An ext of 0 parses with no extension turned on, and want is written in
// the notation of InlineTree.
struct Case {
  std::string_view text;
  Extensions ext;
  std::string_view want;
};

// EXPECT rather than ASSERT, so a row that fails does not hide the rows after it; the message
// names the input, since all rows report from this one line.
void check(const Case& c) {
  EXPECT_EQ(ParseInlines(c.text, c.ext), c.want) << "input: " << c.text << " ext " << c.ext;
}

TEST(InlineParser, BreaksAndCode) {
  // Two spaces or a backslash before the newline make a line break, and a single space is dropped
  // at a soft one. A code span loses one space at either end and turns a newline into a space; a
  // backtick run with no closer of equal length stays text.
  const Case cases[] = {
      {"a  \nb", 0, "text(a),line break,text(b)"},
      {"a \nb", 0, "text(a),soft break,text(b)"},
      {"a\\\nb", 0, "text(a),line break,text(b)"},
      {"`` a ``", 0, "code(a)"},
      {"` `` `", 0, "code(``)"},
      {"`a", 0, "text(`a)"},
      {"`a\nb`", 0, "code(a b)"},
      {"```a``", 0, "text(```a``)"},
      // A run left open (the first "`") has every later run searched; a
      // closer found early must not hide the runs after it from later
      // openers of its length.
      {"` ``a`` ``b``", 0, "text(` ),code(a),text( ),code(b)"},
      {"`x ``a`` b ``c`` ``d``", 0, "text(`x ),code(a),text( b ),code(c),text( ),code(d)"},
  };
  for (const Case& c : cases) check(c);
}

TEST(InlineParser, Emphasis) {
  // The two long rows hold the same bytes between different delimiters: with ** they become
  // strong, with __ inside a word they stay text. Tildes pair only in equal runs of one or two, so
  // three, or one against two, stay text.
  const Case cases[] = {
      {"*a*", 0, "emphasis[text(a)]"},
      {"**a**", 0, "strong[text(a)]"},
      {"***a***", 0, "emphasis[strong[text(a)]]"},
      {"*a**", 0, "emphasis[text(a)],text(*)"},
      {"\xE4\xB8\xAD\xE6\x96\x87**\xE3\x80\x8C\xE5\xBC\xBA\xE8\xB0\x83\xE3\x80\x8D**"
       "\xE4\xB8\xAD\xE6\x96\x87",
       0,
       "text(\xE4\xB8\xAD\xE6\x96\x87),strong[text("
       "\xE3\x80\x8C\xE5\xBC\xBA\xE8\xB0\x83\xE3\x80\x8D)],text(\xE4\xB8\xAD\xE6\x96\x87)"},
      {"\xE4\xB8\xAD\xE6\x96\x87__\xE3\x80\x8C\xE5\xBC\xBA\xE8\xB0\x83\xE3\x80\x8D__"
       "\xE4\xB8\xAD\xE6\x96\x87",
       0,
       "text(\xE4\xB8\xAD\xE6\x96\x87__\xE3\x80\x8C\xE5\xBC\xBA\xE8\xB0\x83\xE3\x80\x8D__"
       "\xE4\xB8\xAD\xE6\x96\x87)"},
      {"~~a~~", ExtStrikethrough, "strikethrough[text(a)]"},
      {"~a~", ExtStrikethrough, "strikethrough[text(a)]"},
      {"x ~~~a~~~", ExtStrikethrough, "text(x ~~~a~~~)"},
      {"~a~~", ExtStrikethrough, "text(~a~~)"},
      {"1~2", ExtStrikethrough, "text(1~2)"},
      {"~~a~~", 0, "text(~~a~~)"},
  };
  for (const Case& c : cases) check(c);
}

TEST(InlineParser, Math) {
  // ExtMath alone takes $$ and the backslash forms, while single dollars need ExtDollarMath too,
  // and even then two prices are not math. Empty \(\) is no math, so its backslashes fall back to
  // plain escapes and leave "()".
  const Case cases[] = {
      {"a $$x$$", ExtMath, "text(a ),math(x) display"},
      {"a $$ $$", ExtMath, "text(a $$ $$)"},
      {"$x$", ExtMath, "text($x$)"},
      {"$x$", ExtMath | ExtDollarMath, "math(x)"},
      {"$5 and $6", ExtMath | ExtDollarMath, "text($5 and $6)"},
      {"\\(x\\)", ExtMath, "math(x)"},
      {"a \\[x\\]", ExtMath, "text(a ),math(x) display"},
      {"\\(\\)", ExtMath, "text(())"},
      {"a $$ b", ExtMath, "text(a $$ b)"},
  };
  for (const Case& c : cases) check(c);
}

TEST(InlineParser, Links) {
  // A link cannot hold another link: the inner one wins and the outer brackets stay text, while an
  // image may hold one. A space between ] and ( also prevents the link, and labels match whatever
  // their case.
  const Case cases[] = {
      {"[a](b)", 0, "link->b[text(a)]"},
      {"[a] (b)", 0, "text([a] (b))"},
      {"[a]\n\n[A]: /u", 0, "link->/u[text(a)]"},
      {"[a][]\n\n[A]: /u", 0, "link->/u[text(a)]"},
      {"[a][A]\n\n[A]: /u", 0, "link->/u[text(a)]"},
      {"[a [b](c) d](e)", 0, "text([a ),link->c[text(b)],text( d](e))"},
      {"![a [b](c)](d)", 0, "image->d[text(a ),link->c[text(b)]]"},
      {"[a](<b c> \"t\")", 0, "link->b c \"t\"[text(a)]"},
      {"<http://x.y/a b>", 0, "text(<http://x.y/a b>)"},
      {"<http://x.y/z>", 0, "link->http://x.y/z auto[text(http://x.y/z)]"},
      {"<a.b@c.de>", 0, "link->mailto:a.b@c.de auto[text(a.b@c.de)]"},
      {"a <b>c</b>", 0, "text(a ),HTML(<b>),text(c),HTML(</b>)"},
      {"&copy; &#x41; \\*", 0, "text(\xC2\xA9 A *)"},
  };
  for (const Case& c : cases) check(c);
}

TEST(InlineParser, LabelLength) {
  // 999 characters is the longest label that still matches; one more and the brackets remain text.
  // Only the first six characters of that result are compared, enough to tell text from a link.
  std::string ok(999, 'x');
  std::string long1(1000, 'x');
  EXPECT_EQ(ParseInlines("[" + ok + "]\n\n[" + ok + "]: /u", 0), "link->/u[text(" + ok + ")]");
  EXPECT_EQ(ParseInlines("[" + long1 + "]\n\n[" + long1 + "]: /u", 0).substr(0, 6), "text([");
}

TEST(InlineParser, FootnoteReferences) {
  EXPECT_EQ(ParseInlines("a[^x]\n\n[^x]: note", kAll), "text(a),footnote reference(x)");
  Document d(kAll);
  ASSERT_TRUE(d.Set("a[^X]").has_value());
  // With no definition yet, the reference is left as the text it was written as.
  EXPECT_EQ(testing::InlineTree(d, 1), "text(a[^X])");
  // The lookup is recorded, so that a later definition re-parses the block.
  uint32_t rev = d.Block(1).Revision();
  ASSERT_TRUE(d.Append("\n\n[^x]: n").has_value());
  EXPECT_NE(d.Block(1).Revision(), rev);
  // The label x defined in lower case matches, but the reference keeps its own spelling, X.
  EXPECT_EQ(testing::InlineTree(d, 1), "text(a),footnote reference(X)");
}

TEST(InlineParser, PositionsMapToTheSource) {
  Document d(kAll);
  ASSERT_TRUE(d.Set("> a *b*\n> c [d](e)").has_value());
  // Block 1 is the quote and block 2 the paragraph in it. Its list is flat: text, emphasis, its
  // text, soft break, text, link, its text.
  auto list = d.Inlines(2);
  ASSERT_EQ(list.size(), 7u);
  EXPECT_EQ(list[1].Kind, InlineEmphasis);
  // Offsets count from the start of the whole source, quote marks included: the first line takes
  // bytes 0 to 7, so the link's bracket on the second is at 8 + 4 = 12. End is one past the last
  // byte.
  EXPECT_EQ(list[1].Start, 4);
  EXPECT_EQ(list[1].End, 7);
  EXPECT_EQ(list[5].Kind, InlineLink);
  EXPECT_EQ(list[5].Start, 12);
  EXPECT_EQ(list[5].End, 18);
  // Next is the index just after an inline's descendants; the link's only child is at 6, so 7, the
  // end of the list.
  EXPECT_EQ(list[5].Next, 7);
}

TEST(InlineParser, NormalizeLabel) {
  EXPECT_EQ(NormalizeLabel("  Foo \t\n Bar "), "FOO BAR");
  // Folding can turn one letter into two, so lengths may change.
  EXPECT_EQ(NormalizeLabel("\xE1\xBA\x9E"), NormalizeLabel("SS"));
  // The literal is split because a hex escape takes every hex digit that follows, and the e would
  // be read as part of it.
  EXPECT_EQ(NormalizeLabel("stra\xC3\x9F"
                           "e"),
            "STRASSE");
}

// A text said to be plain parses, in a paragraph and in a table cell, to one
// text element of all of it under every extension; the others are not
// plain, though some of them may parse so too.
TEST(InlineParser, PlainInlinesAreOneTextOfAll) {
  const std::string_view plain[] = {"row 12", "a.b,c;(d)-e+f=g#h%^i'\"/?>{}", "wow well", "w",
                                    "\xC3\xA9t\xC3\xA9 \xE6\xBC\xA2"};
  const std::string_view notPlain[] = {"",    " a",    "a ",       "**b**", "`c`",  "[l](x)",
                                       "a:b", "www.e", "me@x.org", "a\\|b", "x_y",  "&amp;",
                                       "$x$", "~s~",   "!i",       "<b>",   "a\tb", "a\x7F"};
  // kAll leaves out single-dollar math, so it is added here to cover that syntax as well.
  const Extensions ext = kAll | ExtDollarMath;
  for (std::string_view text : plain) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(PlainInlines(text));
    const std::string want = "text(" + std::string(text) + ")";
    EXPECT_EQ(ParseInlines(text, ext), want);
    Document d(ext);
    ASSERT_TRUE(d.Set("| h |\n|---|\n| " + std::string(text) + " |\n").has_value());
    // Stays -1 if no second row is found; the root is block 0, so a real cell is above 0.
    int cell = -1;
    for (int table : d.Children(0)) {
      int rows = 0;
      for (int row : d.Children(table)) {
        // Row 0 is the header and row 1 the body row; the delimiter line makes no row of its own.
        if (rows++ == 1) cell = *d.Children(row).begin();
      }
    }
    ASSERT_GT(cell, 0);
    EXPECT_EQ(testing::InlineTree(d, cell), want);
  }
  for (std::string_view text : notPlain) EXPECT_FALSE(PlainInlines(text)) << text;
}

}  // namespace
}  // namespace orvo::markdown::parser
