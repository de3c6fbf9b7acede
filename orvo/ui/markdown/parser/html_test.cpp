#include "orvo/ui/markdown/parser/html.h"

#include <gtest/gtest.h>

#include "orvo/ui/markdown/parser/document.h"
#include "orvo/ui/markdown/parser/inline_test_support.h"

namespace orvo::markdown::parser {
namespace {

using testing::kAll;

std::string html(std::string_view text, Extensions ext = kAll) {
  Document d(ext);
  EXPECT_TRUE(d.Set(text).has_value());
  return d.HTML();
}

TEST(HTML, Blocks) {
  struct Case {
    std::string_view text;
    std::string_view want;
  };
  const Case cases[] = {
      {"", ""},
      {"p", "<p>p</p>\n"},
      {"- a\n- b", "<ul>\n<li>a</li>\n<li>b</li>\n</ul>\n"},
      {"- a\n\n- b", "<ul>\n<li>\n<p>a</p>\n</li>\n<li>\n<p>b</p>\n</li>\n</ul>\n"},
      {"3. x", "<ol start=\"3\">\n<li>x</li>\n</ol>\n"},
      {"1. x", "<ol>\n<li>x</li>\n</ol>\n"},
      {"- [x] done",
       "<ul>\n<li><input type=\"checkbox\" checked=\"\" disabled=\"\" /> done</li>\n</ul>\n"},
      {"- [ ] todo", "<ul>\n<li><input type=\"checkbox\" disabled=\"\" /> todo</li>\n</ul>\n"},
      {"```go\na<b\n```", "<pre><code class=\"language-go\">a&lt;b\n</code></pre>\n"},
      {"```\nx\n```", "<pre><code>x\n</code></pre>\n"},
      {"$$\na<b\n$$", "<div class=\"math display\">a&lt;b</div>\n"},
      {"a $x$ \\(y\\)", "<p>a $x$ <span class=\"math inline\">y</span></p>\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(html(c.text), c.want) << c.text;
  EXPECT_EQ(html(std::string_view("a\0b", 3)),
            "<p>a\xEF\xBF\xBD"
            "b</p>\n");
}

TEST(HTML, Tables) {
  EXPECT_EQ(
      html("| a | b | c |\n|:--|---|--:|\n| 1 | 2 | 3 |"),
      "<table>\n<thead>\n<tr>\n<th align=\"left\">a</th>\n<th>b</th>\n<th align=\"right\">c</th>\n"
      "</tr>\n</thead>\n<tbody>\n<tr>\n<td align=\"left\">1</td>\n<td>2</td>\n"
      "<td align=\"right\">3</td>\n</tr>\n</tbody>\n</table>\n");
  EXPECT_EQ(html("| a |\n|:-:|"),
            "<table>\n<thead>\n<tr>\n<th align=\"center\">a</th>\n</tr>\n</thead>\n</table>\n");
}

TEST(HTML, FootnotesAreNumberedByFirstReference) {
  EXPECT_EQ(html("a[^n] b[^n]\n\n[^n]: note"),
            "<p>a<sup class=\"footnote-ref\"><a href=\"#fn-1\" id=\"fnref-1\" "
            "data-footnote-ref>1</a></sup>"
            " b<sup class=\"footnote-ref\"><a href=\"#fn-1\" id=\"fnref-1\" "
            "data-footnote-ref>1</a></sup></p>\n"
            "<section class=\"footnotes\" data-footnotes>\n<ol>\n<li id=\"fn-1\">\n<p>note</p>\n"
            "<a href=\"#fnref-1\" "
            "class=\"footnote-backref\">\xE2\x86\xA9</a>\n</li>\n</ol>\n</section>\n");
  std::string two = html("x[^b] y[^a]\n\n[^a]: A\n\n[^b]: B\n\n[^c]: unused");
  EXPECT_LT(two.find("<li id=\"fn-1\">\n<p>B</p>"), two.find("<li id=\"fn-2\">\n<p>A</p>"));
  EXPECT_EQ(two.find("unused"), std::string::npos);
  // Labels that normalize alike are one note, the first definition's; a note
  // first referenced inside another note's text is numbered after it.
  std::string same = html("a[^Note] b[^note]\n\n[^NOTE]: x\n\n[^note]: y");
  EXPECT_EQ(same.find("<li id=\"fn-2\">"), std::string::npos);
  EXPECT_NE(same.find("<li id=\"fn-1\">\n<p>x</p>"), std::string::npos);
  EXPECT_EQ(same.find("<p>y</p>"), std::string::npos);
  EXPECT_EQ(same.find("data-footnote-ref>2<"), std::string::npos);
  std::string nested = html("a[^1]\n\n[^1]: see[^2]\n\n[^2]: two");
  EXPECT_NE(nested.find("<li id=\"fn-2\">\n<p>two</p>"), std::string::npos);
  EXPECT_LT(nested.find("<li id=\"fn-1\">"), nested.find("<li id=\"fn-2\">"));
}

TEST(HTML, DestinationsAreEscaped) {
  EXPECT_EQ(html("[x](<a b&c'\xC3\xA9>)"), "<p><a href=\"a%20b&amp;c&#x27;%C3%A9\">x</a></p>\n");
  EXPECT_EQ(html("![a *b*](/i \"t\")"), "<p><img src=\"/i\" alt=\"a b\" title=\"t\" /></p>\n");
}

TEST(HTML, DeepNestingIsWrittenWithoutRecursion) {
  // Lines with ever more ">" nest quotes thousands deep; nested emphasis too.
  std::string quotes;
  for (int k = 1; k <= 60; k++) quotes += std::string(static_cast<size_t>(k) * 99, '>') + " x\n";
  std::string out = html(quotes);
  EXPECT_GT(out.size(), 60 * 99 * 13u);
  EXPECT_EQ(out.substr(out.size() - 14), "</blockquote>\n");
  std::string stars(40000, '*');
  std::string emphasis = html(stars + "a" + stars);
  EXPECT_NE(emphasis.find("<strong><strong>"), std::string::npos);
  EXPECT_EQ(emphasis.substr(emphasis.size() - 14), "</strong></p>\n");
}

TEST(HTML, PlainText) {
  Document d(kAll);
  ASSERT_TRUE(d.Set("*a* `b` [c](u)\nd[^n]\n\n[^n]: x").has_value());
  EXPECT_EQ(PlainText(d.Inlines(1)), "a b c d[^n]");
}

}  // namespace
}  // namespace orvo::markdown::parser

namespace orvo::markdown::parser {
namespace {

// Following a stream, the HTML is written again only from what the append
// changed: the bytes written per append are the same for a long answer as
// for a short one, the bytes kept are the last result's, and the whole is
// the HTML of a parse at once.
TEST(HTML, AStreamWritesOnlyWhatAnAppendChanged) {
  struct Case {
    std::string_view line;  // one line of the long part, {} its number
    std::vector<std::string_view> pieces;
  };
  const Case cases[] = {
      // One long paragraph.
      {"line {} has *some* words, `code`, a [link](/u) and a note[^n]\n",
       {"more wor", "ds *here", "* and th", "ere.\n", "next"}},
      // A long list whose last item grows, and an item after it.
      {"- item {} with **strong** words\n", {"- a new", " item *a", "nd* more\n", "- last"}},
      // A long table gaining rows.
      {"| cell {} | ~~b~~ |\n", {"| new ", "cell | x", " |\n| ro", "w | y |\n"}},
      // A long quote of one paragraph.
      {"> quoted line {} with $x$\n", {"> more", " quoted", " text\n> and"}},
  };
  for (const Case& c : cases) {
    std::uint64_t written[2] = {};
    for (int size : {500, 4000}) {
      std::string text = "[^n]: the note\n\n";
      if (c.line.starts_with("|")) text += "| a | b |\n|---|---|\n";
      // Numbers of one width, so that the last line is as long at both sizes.
      for (int k = 0; k < size; k++)
        text += fmt::format(fmt::runtime(c.line), fmt::format("{:04}", k));
      Document d(kAll);
      d.SetStreaming(true);
      ASSERT_TRUE(d.Set(text).has_value());
      std::string last = d.HTML();
      const std::uint64_t before = d.Work().htmlBytes;
      for (std::string_view piece : c.pieces) {
        ASSERT_TRUE(d.Append(piece).has_value());
        const std::string& now = d.HTML();
        const std::size_t stable = d.StableHTML();
        ASSERT_GT(stable, text.size() / 2) << c.line;
        ASSERT_EQ(now.substr(0, stable), std::string_view(last).substr(0, stable)) << c.line;
        last = now;
      }
      written[size == 500 ? 0 : 1] = d.Work().htmlBytes - before;
      Document whole(kAll);
      whole.SetStreaming(true);
      ASSERT_TRUE(whole.Set(d.Source()).has_value());
      EXPECT_EQ(d.HTML(), whole.HTML()) << c.line;
    }
    EXPECT_EQ(written[0], written[1]) << c.line;
    EXPECT_LT(written[1], 2000u) << c.line;
  }
}

}  // namespace
}  // namespace orvo::markdown::parser
