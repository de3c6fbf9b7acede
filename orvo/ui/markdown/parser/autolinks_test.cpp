/*
 * Checks which bare addresses become links, with what destination, and which stay text. Two tests
 * run tables of sources through ParseInlines and compare the printed inline tree; the last one
 * reads source offsets from a parsed Document. All but one check turn on ExtAutolinks alone, so no
 * other extension affects the results.
 */
#include <gtest/gtest.h>

#include "orvo/ui/markdown/parser/document.h"
#include "orvo/ui/markdown/parser/inline_test_support.h"

namespace orvo::markdown::parser {
namespace {

using testing::ParseInlines;

TEST(Autolinks, WwwAndUrlForms) {
  struct Case {
    std::string_view text;
    // A link prints as its destination followed by its children in brackets; "auto" marks one made
    // from bare text, which the written link to "u" lacks.
    std::string_view want;
  };
  const Case cases[] = {
      {"visit www.example.com.",
       "text(visit ),link->http://www.example.com auto[text(www.example.com)],text(.)"},
      {"www.example.com/a_(b)",
       "link->http://www.example.com/a_(b) auto[text(www.example.com/a_(b))]"},
      {"www.example.com/a_(b))",
       "link->http://www.example.com/a_(b) auto[text(www.example.com/a_(b))],text())"},
      {"www.example.com/search?q=1&amp;",
       "link->http://www.example.com/search?q=1 auto[text(www.example.com/search?q=1)],text(&)"},
      {"\xE7\xBD\x91\xE5\x9D\x80\xEF\xBC\x9Awww.example.com\xE3\x80\x82",
       "text(\xE7\xBD\x91\xE5\x9D\x80\xEF\xBC\x9A),link->http://www.example.com "
       "auto[text(www.example.com)],"
       "text(\xE3\x80\x82)"},
      {"\xEF\xBC\x88www.example.com\xEF\xBC\x89",
       "text(\xEF\xBC\x88),link->http://www.example.com "
       "auto[text(www.example.com)],text(\xEF\xBC\x89)"},
      {"\xE8\xA7\x81www.example.com", "text(\xE8\xA7\x81www.example.com)"},
      {"awww.example.com", "text(awww.example.com)"},
      {"see https://example.com/path,",
       "text(see ),link->https://example.com/path auto[text(https://example.com/path)],text(,)"},
      {"HTTPS://Example.Com", "link->HTTPS://Example.Com auto[text(HTTPS://Example.Com)]"},
      {"xhttp://a.b", "text(xhttp://a.b)"},
      {"mailto://a", "text(mailto://a)"},
      {"http://localhost:8080/x",
       "link->http://localhost:8080/x auto[text(http://localhost:8080/x)]"},
      {"www.localhost", "link->http://www.localhost auto[text(www.localhost)]"},
      {"www is", "text(www is)"},
      {"www.a_b.c.d", "link->http://www.a_b.c.d auto[text(www.a_b.c.d)]"},
      {"www.a.b_c.d", "text(www.a.b_c.d)"},
      {"[www.x.com](u) www.y.com",
       "link->u[text(www.x.com)],text( ),link->http://www.y.com auto[text(www.y.com)]"},
      {"[a www.x.com", "text([a www.x.com)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseInlines(c.text, ExtAutolinks), c.want) << c.text;
  }
  // Without the extension bit the same address stays text.
  EXPECT_EQ(ParseInlines("www.example.com", 0), "text(www.example.com)");
}

TEST(Autolinks, EmailAddresses) {
  struct Case {
    std::string_view text;
    std::string_view want;
  };
  const Case cases[] = {
      {"write to foo.bar@example.com today",
       "text(write to ),link->mailto:foo.bar@example.com auto[text(foo.bar@example.com)],text( "
       "today)"},
      {"mailto:foo.bar@example.com",
       "link->mailto:foo.bar@example.com auto[text(mailto:foo.bar@example.com)]"},
      {"xmpp:foo@example.com/home",
       "link->xmpp:foo@example.com/home auto[text(xmpp:foo@example.com/home)]"},
      {"a@localhost", "text(a@localhost)"},
      {"a@b.c-", "text(a@b.c-)"},
      {"a@b.c_", "text(a@b.c_)"},
      {"a@b.com.", "link->mailto:a@b.com auto[text(a@b.com)],text(.)"},
      {"x\\_y@b.com", "link->mailto:x_y@b.com auto[text(x_y@b.com)]"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseInlines(c.text, ExtAutolinks), c.want) << c.text;
  }
}

TEST(Autolinks, EmailPositionsSkipEscapes) {
  Document d(ExtAutolinks);
  ASSERT_TRUE(d.Set("a &amp; b@c.de").has_value());
  auto list = d.Inlines(1);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[1].Kind, InlineLink);
  EXPECT_EQ(list[1].Start, 8);
  EXPECT_EQ(list[1].End, 14);
  // The text before the link must end where the link starts, with no gap or overlap.
  EXPECT_EQ(list[0].End, 8);
}

}  // namespace
}  // namespace orvo::markdown::parser
