/*
 * Drives the release-notes reader through its public functions. Most checks pass markdown through
 * Parse and HTML and compare the whole string, so a change in either half shows up as a different
 * tag or escape. One test reads the parsed inlines directly, because the HTML could not show the
 * difference, and two build very large input to hold the limits on nesting and running time.
 * SafeURL and rightToLeft get small tables of their own. The tests share no state and can run in
 * any order.
 */
#include "orvo/plugins/updater/internal/markdown/markdown.h"

#include <gtest/gtest.h>

#include "base/testing/small_stack.h"
#include "base/unicode_space.h"

namespace orvo::updater::markdown {
namespace {

TEST(Markdown, HTML) {
  struct Case {
    std::string markdown;
    std::string html;
  };
  // Two rules are easy to miss here. A bracketed target ends at its first closing parenthesis, so
  // "[run](javascript:alert(1))" leaves one ")" behind as text. A bare web link keeps a closing
  // parenthesis whose opener lies inside the link, as in Foo_(bar), but leaves out an unmatched
  // one and the full stop after it. A refused target keeps its label and loses only the link.
  const Case cases[] = {
      {"\n  \n\n", ""},
      {"# C#", "<h1>C</h1>"},
      {"### Fixes ###  ", "<h3>Fixes</h3>"},
      {"#", "<h1></h1>"},
      {"#word", "<p>#word</p>"},
      {"####### seven", "<p>####### seven</p>"},
      {"- - -\n* * *\n___", "<hr><hr><hr>"},
      {"para\n---", "<p>para</p><hr>"},
      {"para\n2. two", "<p>para 2. two</p>"},
      {"para\n1. one\n2. two", "<p>para</p><ol><li>one</li><li>two</li></ol>"},
      {"para\n10. ten", "<p>para</p><ol><li>ten</li></ol>"},
      {"para\n- item", "<p>para</p><ul><li>item</li></ul>"},
      {"- a\n\n- b", "<ul><li>a</li><li>b</li></ul>"},
      {"- a\n\n  more\n- b", "<ul><li>a<br>more</li><li>b</li></ul>"},
      {"- a\nlazy\n- b", "<ul><li>a lazy</li><li>b</li></ul>"},
      {"- a\n  - nested\n- b", "<ul><li>a<ul><li>nested</li></ul></li><li>b</li></ul>"},
      {"- a\n1. b", "<ul><li>a</li></ul><ol><li>b</li></ol>"},
      {"3) three\n4. four", "<ol><li>three</li><li>four</li></ol>"},
      {"- a\n# head", "<ul><li>a</li></ul><h1>head</h1>"},
      {"> quoted\n>more\n\nafter", "<blockquote><p>quoted more</p></blockquote><p>after</p>"},
      {"```go\nx := <a>\n  y\n```\ntext", "<pre><code>x := &lt;a&gt;\n  y</code></pre><p>text</p>"},
      {"~~~\nopen to the end", "<pre><code>open to the end</code></pre>"},
      {"a\r\nb\tc", "<p>a b    c</p>"},
      {"[site](https://a.example/x \"title\")",
       R"h(<p><a href="https://a.example/x">site</a></p>)h"},
      {"[**bold** label](<http://b.example>)",
       R"h(<p><a href="http://b.example"><strong>bold</strong> label</a></p>)h"},
      {"[run](javascript:alert(1))", "<p>run)</p>"},
      {"[run](JavaScript:x) now", "<p>run now</p>"},
      {"![*alt* text](https://i.example/p.png)",
       R"h(<p><a href="https://i.example/p.png">*alt* text</a></p>)h"},
      {"[no target] here", "<p>[no target] here</p>"},
      {"<https://x.example/a> <notalink> <mailto:me@x.example>",
       R"h(<p><a href="https://x.example/a">https://x.example/a</a> &lt;notalink&gt; <a href="mailto:me@x.example">mailto:me@x.example</a></p>)h"},
      {"See https://en.example.org/wiki/Foo_(bar).",
       R"h(<p>See <a href="https://en.example.org/wiki/Foo_(bar)">https://en.example.org/wiki/Foo_(bar)</a>.</p>)h"},
      {"(at https://x.example/a), ok",
       R"h(<p>(at <a href="https://x.example/a">https://x.example/a</a>), ok</p>)h"},
      {"xhttps://x.example", "<p>xhttps://x.example</p>"},
      {"snake_case_name and _em_", "<p>snake_case_name and <em>em</em></p>"},
      {"*a * b*", "<p><em>a * b</em></p>"},
      {"**strong** and *em* and __also__",
       "<p><strong>strong</strong> and <em>em</em> and <strong>also</strong></p>"},
      {"* not a list*", "<ul><li>not a list*</li></ul>"},
      {"a * b", "<p>a * b</p>"},
      {"``  a`b ``", "<p><code>a`b</code></p>"},
      {"`unclosed", "<p>`unclosed</p>"},
      {"\\*not em\\* \\q", "<p>*not em* \\q</p>"},
      {"<script>alert('x')</script> & \"q\"",
       "<p>&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &amp; &#34;q&#34;</p>"},
  };
  // EXPECT lets the remaining cases run after a failure, and the markdown in the message tells
  // which one failed.
  for (const Case& c : cases) EXPECT_EQ(HTML(Parse(c.markdown)), c.html) << c.markdown;
}

// The escaped star, the label of the refused ftp link and the words around them must merge into a
// single text run. HTML would print the same string for several runs, so the check has to look at
// the parsed blocks.
TEST(Markdown, AdjacentTextIsOneInline) {
  std::vector<Block> blocks = Parse("a \\* [x](ftp://h) b");
  // These are ASSERTs because the lines after them index into the vectors.
  ASSERT_EQ(blocks.size(), 1u);
  ASSERT_EQ(blocks[0].Inlines.size(), 1u);
  EXPECT_EQ(blocks[0].Inlines[0].Text, "a * x b");
}

// The search resumes one character after each match, so overlapping matches count too: "aa" occurs
// twice in "aaa". The tags counted below cannot overlap themselves.
size_t count(std::string_view text, std::string_view part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) n++;
  return n;
}

// Notes arrive unsigned in the manifest: nesting thousands of levels deep
// must neither exhaust a background thread's stack nor be lost; the markers
// past 32 levels read as text.
TEST(Markdown, DeepNestingStopsAtThirtyTwoLevels) {
  constexpr int kDeep = 2000;
  std::string quotes;
  std::string lists;
  std::string links;
  for (int i = 0; i < kDeep; i++) {
    quotes += "> ";
    // Line i is indented by i spaces, one more than the line before it, to open a further level.
    // The 2000 lines come to about 2 MB, nearly all of it indentation.
    lists += std::string(static_cast<size_t>(i), ' ') + "- item\n";
    links += "[";
  }
  quotes += "end";
  links += "end";
  for (int i = 0; i < kDeep; i++) links += "](https://x.example)";
  struct Case {
    std::string name;
    std::string markdown;
    std::string open;
    std::string innermost;
  };
  // The innermost strings lie past the limit, so finding them proves that the deeper markers and
  // the text behind them were kept, escaped like other text.
  const Case cases[] = {
      {"quotes", quotes, "<blockquote>", "&gt; &gt; end"},
      {"lists", lists, "<ul>", "- item"},
      {"links", links, "<a href=", "[[end]("},
  };
  for (const Case& c : cases) {
    std::string html;
    // The temporary blocks are also destroyed inside the lambda, so parsing, writing and the
    // nested destructors all have to fit on the small stack.
    base::testing::OnSmallStack([&] { html = HTML(Parse(c.markdown)); });
    // Exactly 32 is wanted: fewer would mean lost nesting, more would mean the limit did not hold.
    EXPECT_EQ(count(html, c.open), 32u) << c.name;
    EXPECT_NE(html.find(c.innermost), std::string::npos) << c.name;
  }
}

// Each opener that never closes is text; none of them may cost a pass over
// the rest of the notes, or a manifest's megabyte of them keeps the check
// busy for many minutes.
TEST(Markdown, ManyOpenersThatNeverCloseStayText) {
  struct Case {
    std::string_view unit;
    std::string_view shown;
  };
  // Only "<a " has a different shown form, because its bracket is escaped.
  const Case cases[] = {{"*a ", "*a "},   {"_a ", "_a "},   {"**a ", "**a "}, {"[a ", "[a "},
                        {"[a](", "[a]("}, {"[[x]", "[[x]"}, {"<a ", "&lt;a "}};
  for (const Case& c : cases) {
    std::string notes;
    std::string shown;
    // No time is measured; a slow parser shows as a test that hardly ends. If each of 200000 "*a "
    // openers scanned the rest of the 600000 bytes, that would be about 60 billion steps.
    for (int i = 0; i < 200000; i++) {
      notes += c.unit;
      shown += c.shown;
    }
    // The last unit ends in a space that the paragraph drops, hence the trim.
    EXPECT_EQ(HTML(Parse(notes)), "<p>" + std::string(base::TrimSpace(shown)) + "</p>") << c.unit;
  }
}

// The scheme is matched without regard to case and must start the string, so a leading space is
// enough to refuse a web address.
TEST(Markdown, SafeURL) {
  EXPECT_TRUE(SafeURL("HTTPS://x"));
  EXPECT_TRUE(SafeURL("http://x"));
  EXPECT_TRUE(SafeURL("mailto:a@b"));
  EXPECT_FALSE(SafeURL("javascript:alert(1)"));
  EXPECT_FALSE(SafeURL("file:///etc/passwd"));
  EXPECT_FALSE(SafeURL(" https://x"));
}

TEST(Markdown, RightToLeft) {
  struct Case {
    std::string markdown;
    bool rtl;
  };
  // Digits and punctuation do not decide: in the second case the search passes "2.0" and "123" and
  // reaches the Arabic word inside the list item. Letters in inline code and in quotes count as
  // well.
  const Case cases[] = {
      {"שלום, world", true}, {"# 2.0\n\n- 123 مرحبا", true},
      {"Hello שלום", false}, {"`שלום` code first, then words", true},
      {"123 ... !", false},  {"", false},
      {"> ܫܠܡܐ", true},
  };
  for (const Case& c : cases) EXPECT_EQ(rightToLeft(Parse(c.markdown)), c.rtl) << c.markdown;
}

}  // namespace
}  // namespace orvo::updater::markdown
