/*
 * Feeds the inline and document parsers text that stops partway through its markup, and compares
 * the result with the tree a reader should see while the rest is still arriving. Table-driven
 * cases go through a one-shot inline parse in streaming mode. The Document tests switch streaming
 * on before setting text, then change that text to see when a healed result is kept or replaced.
 * The last test calls the detail helpers directly.
 */
#include "orvo/ui/markdown/parser/heal.h"

#include <gtest/gtest.h>

#include "orvo/ui/markdown/parser/document.h"
#include "orvo/ui/markdown/parser/inline_test_support.h"

namespace orvo::markdown::parser {
namespace {

using testing::kAll;

std::string healed(std::string_view text, Extensions ext = kAll) {
  return testing::ParseInlines(text, ext, /*streaming=*/true);
}

// An opener with content after it is closed, while one with nothing after it is dropped along with
// the space before it, so "a *" gives text(a). A marker between letters stays literal, as in
// "foo*bar", and markers inside open math are content, so "$$a **b" closes only the math.
TEST(Heal, ClosesOpenMarkup) {
  struct Case {
    std::string_view text;
    Extensions ext;
    std::string_view want;
  };
  const Case cases[] = {
      {"**bol", kAll, "strong[text(bol)]"},
      {"Some *it", kAll, "text(Some ),emphasis[text(it)]"},
      {"a *", kAll, "text(a)"},
      {"foo*bar", kAll, "text(foo*bar)"},
      {"a*b", kAll, "text(a*b)"},
      {"~~str", kAll, "strikethrough[text(str)]"},
      {"~~str~", kAll, "strikethrough[text(str)]"},
      {"x ~y", kAll, "text(x ~y)"},
      {"`code", kAll, "code(code)"},
      {"``code`", kAll, "code(code)"},
      {"[see the docs", kAll, "text(see the docs)"},
      {"![alt", kAll, "text(alt)"},
      {"[docs](http://exa", kAll, "link->http://exa pending[text(docs)]"},
      {"[docs](<http://exa", kAll, "link->http://exa pending[text(docs)]"},
      {"x $$x+", kAll, "text(x ),math(x+) display"},
      {"$x", kAll | ExtDollarMath, "math(x)"},
      {"**a $$b", kAll, "strong[text(a ),math(b) display]"},
      {"x $$a **b", kAll, "text(x ),math(a **b) display"},
      {"a [", kAll, "text(a)"},
      {"a ![", kAll, "text(a)"},
      {"tail\\", kAll, "text(tail)"},
  };
  for (const Case& c : cases) {
    // EXPECT lets the remaining rows run after a mismatch, and the streamed text tells which row
    // failed.
    EXPECT_EQ(healed(c.text, c.ext), c.want) << c.text;
  }
}

// Block 0 is the root, so the first paragraph is block 1. Emphasis cannot close across the blank
// line, which is why its asterisks turn literal again.
TEST(Heal, HealedResultIsDroppedOnceTheBlockIsNoLongerTheTail) {
  Document d(kAll);
  d.SetStreaming(true);
  ASSERT_TRUE(d.Set("**bold").has_value());
  EXPECT_EQ(testing::InlineTree(d, 1), "strong[text(bold)]");
  EXPECT_TRUE(d.Block(1).Healed());
  ASSERT_TRUE(d.Set("**bold\n\nnext").has_value());
  EXPECT_FALSE(d.Block(1).Healed());
  EXPECT_EQ(testing::InlineTree(d, 1), "text(**bold)");
  d.SetStreaming(false);
  EXPECT_EQ(testing::InlineTree(d, 2), "text(next)");
  EXPECT_FALSE(d.Block(2).Healed());
}

TEST(Heal, ABlockThatBecomesTheTailAgainIsHealed) {
  // The first text ends the table with a blank line; the second one's last
  // line could still open a fence, so it is held back and the table's last
  // cell is the tail again.
  Document d(kAll);
  d.SetStreaming(true);
  ASSERT_TRUE(d.Set("[x]`a\n:---\n\t").has_value());
  EXPECT_EQ(testing::InlineTree(d, d.Len() - 1), "text([x]`a)");
  ASSERT_TRUE(d.Set("[x]`a\n:---\n\t`").has_value());
  EXPECT_EQ(testing::InlineTree(d, d.Len() - 1), "text([x]),code(a)");
  EXPECT_TRUE(d.Block(d.Len() - 1).Healed());
}

TEST(Heal, AHealedBlockWhoseLineJoinsATableIsLetGo) {
  // "####" is a healed heading at the tail until "x" makes its line the
  // table's next row, which takes the heading's index.
  Document d(kAll);
  d.SetStreaming(true);
  // Reading every block's inlines after each piece makes the healed heading's result exist before
  // "x" replaces that block.
  for (std::string_view piece : {"a\n-", "|\n#", "###", "x"}) {
    ASSERT_TRUE(d.Append(piece).has_value());
    for (int i = 0; i < d.Len(); ++i) (void)d.Inlines(i);
  }
  // Root 0, table 1, header row 2 and its single cell 3 put the new row at 4.
  EXPECT_EQ(d.Block(4).Kind, KindTableRow);
  d.SetStreaming(false);
  Document once(kAll);
  ASSERT_TRUE(once.Set("a\n-|\n####x").has_value());
  EXPECT_EQ(d.HTML(), once.HTML());
}

// "[a](b(c" needs two parentheses, the nested one and the link's own. Two trailing backslashes are
// an escaped pair and stay.
TEST(Heal, Pieces) {
  EXPECT_EQ(detail::trimTrailingMarkers("a **"), "a");
  EXPECT_EQ(detail::trimTrailingMarkers("a `x` ``"), "a `x`");
  EXPECT_EQ(detail::trimTrailingMarkers("`a`"), "`a`");
  EXPECT_EQ(detail::trimTrailingMarkers("a\\\\"), "a\\\\");
  EXPECT_EQ(detail::pendingLink("[a](b(c"), "))");
  EXPECT_EQ(detail::pendingLink("[a](b c"), "");
  EXPECT_EQ(detail::pendingLink("[a](b)"), "");
  EXPECT_EQ(detail::pendingLink("`[a](b"), "");
  EXPECT_EQ(detail::openCodeSpan("a `b` ``c"), 2);
  EXPECT_EQ(detail::openCodeSpan("a ``"), 0);
  EXPECT_EQ(detail::openCodeSpan("\\`a"), 0);
  EXPECT_TRUE(detail::wordInside("a*b", 1, 1));
  EXPECT_FALSE(detail::wordInside("*b", 0, 1));
}

}  // namespace
}  // namespace orvo::markdown::parser
