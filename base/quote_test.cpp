/*
 * Compares quoting, unquoting, the printable test and HTML escaping with fixed expected values,
 * and feeds Quote's output to Unquote to show that the pair restores the input. Inputs outside
 * ASCII are mostly spelled as bytes, so invalid UTF-8 can stand beside valid text.
 */
#include "base/quote.h"

#include <gtest/gtest.h>

namespace base {
namespace {

TEST(Quote, MatchesGoQuote) {
  struct Case {
    std::string_view in, want;
  };
  // Raw strings hold the expected backslashes as they are; rows that expect real UTF-8 bytes need
  // ordinary literals instead. The row with \x00 gives its length, since a view made from a plain
  // literal would end at the zero byte.
  const Case cases[] = {
      {"", R"("")"},
      {"plain text", R"("plain text")"},
      {"say \"hi\" \\ bye", R"("say \"hi\" \\ bye")"},
      {"\a\b\f\n\r\t\v", R"("\a\b\f\n\r\t\v")"},
      {std::string_view("\x00\x1b\x7f", 3), R"("\x00\x1b\x7f")"},
      {"caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80",
       "\"caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80\""},
      {"\xFF\xC3", R"("\xff\xc3")"},            // invalid bytes
      {"\xED\xA0\x80", R"("\xed\xa0\x80")"},    // encoded surrogate
      {"\xC2\xA0", R"("\u00a0")"},              // no-break space
      {"\xC2\xAD", R"("\u00ad")"},              // soft hyphen
      {"\xC2\x85", R"("\u0085")"},              // C1 control
      {"\xE2\x80\xA8", R"("\u2028")"},          // line separator
      {"\xE2\x80\x8B", R"("\u200b")"},          // zero-width space (Cf)
      {"\xEF\xBB\xBF", R"("\ufeff")"},          // byte-order mark
      {"\xEF\xBF\xBD", "\"\xEF\xBF\xBD\""},     // a real U+FFFD is printable
      {"\xF3\xA0\x80\x81", R"("\U000e0001")"},  // language tag (Cf)
      {"\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
       "\"\xF0\x90\x80\x80\\U0010ffff\""},  // Linear B; private use
      {"\xCC\x81", "\"\xCC\x81\""},         // combining mark
  };
  for (const Case& c : cases) EXPECT_EQ(Quote(c.in), c.want) << ::testing::PrintToString(c.in);
}

TEST(Quote, UnquoteReadsWhatQuoteWrites) {
  for (std::string_view in : {"", "say \"hi\" \\ bye", "\a\b\f\n\r\t\v", "\xFF\xC3",
                              "caf\xC3\xA9 \xF3\xA0\x80\x81 \xC2\x85"}) {
    EXPECT_EQ(Unquote(Quote(in)), std::optional<std::string>(in)) << ::testing::PrintToString(in);
  }
  // One letter in all four numeric forms: octal 101 and hexadecimal 41 are both 65.
  EXPECT_EQ(Unquote(R"("\101\x41\u0041\U00000041")"), "AAAA");
  // Several of these miss by little: \400 is one above a byte, \U00110000 one above the last code
  // point, and the final entry's last quote is itself escaped.
  for (std::string_view bad :
       {"", "\"", "plain", "\"open", "\"a\"b\"", "\"a\nb\"", R"("\q")", R"("\x4")", R"("\400")",
        R"("\ud800")", R"("\U00110000")", R"("\'")", R"("trailing\")"}) {
    EXPECT_EQ(Unquote(bad), std::nullopt) << bad;
  }
}

TEST(Quote, IsPrintCategories) {
  EXPECT_TRUE(IsPrint(' '));
  EXPECT_TRUE(IsPrint(U'\u00E9'));
  EXPECT_FALSE(IsPrint(U'\u3000'));  // ideographic space
  EXPECT_FALSE(IsPrint(U'\uE000'));  // private use
  EXPECT_FALSE(IsPrint(U'\U000E007F'));
  // Given as plain numbers because C++ allows no character literal for a surrogate or for a value
  // beyond U+10FFFF.
  EXPECT_FALSE(IsPrint(0xD800));
  EXPECT_FALSE(IsPrint(0x110000));
}

TEST(Quote, AppendHTMLEscapedWritesGoEscapes) {
  // The leading x shows that the function appends instead of overwriting.
  std::string out = "x";
  AppendHTMLEscaped(out, "<a href=\"u\">Tom & Jerry's</a> \xe4\xb8\xad");
  EXPECT_EQ(out, "x&lt;a href=&#34;u&#34;&gt;Tom &amp; Jerry&#39;s&lt;/a&gt; \xe4\xb8\xad");
}

}  // namespace
}  // namespace base
