/*
 * Checks ParseURL, the path and query escapers and PathUnescape against fixed texts. The parse
 * test walks a table of accepted URLs, comparing each part with the expected one, and then a list
 * of texts that must fail. The escaping tests compare exact output, and path segments are also
 * turned back to show that nothing is lost. The tests share no state and can run in any order.
 */
#include "base/url.h"

#include <gtest/gtest.h>

#include <string_view>
#include <utility>

namespace base {
namespace {

TEST(URL, TakesURLsApart) {
  struct Case {
    const char* text;
    const char* scheme;
    // Hostname is expected without brackets or port: "[::1]:80" gives "::1" and "80". Letter case
    // is kept, whereas the scheme is lowered.
    const char* hostname;
    const char* port;
    const char* path;
    bool user;
    bool query;
    bool fragment;
    const char* opaque;
    const char* host = nullptr;  // when given, Host as kept
  };
  const Case cases[] = {
      {"HTTPS://Example.com:8443/dl/kuvo", "https", "Example.com", "8443", "/dl/kuvo", false, false,
       false, ""},
      {"http://[::1]:80/a%20b", "http", "::1", "80", "/a b", false, false, false, ""},
      {"https://u:p@h/x?q=1#f", "https", "h", "", "/x", true, true, true, ""},
      {"https://h?", "https", "h", "", "", false, true, false, ""},
      {"mailto:a@b", "mailto", "", "", "", false, false, false, "a@b"},
      {"about:blank", "about", "", "", "", false, false, false, "blank"},
      {"KUVO://Host:8/a%20b?q=1#frag", "kuvo", "Host", "8", "/a b", false, true, true, "",
       "Host:8"},
      {"file:/tmp/x", "file", "", "", "/tmp/x", false, false, false, ""},
      {"file:///tmp/x", "file", "", "", "/tmp/x", false, false, false, "", ""},
      {"file://me@localhost/tmp/x", "file", "localhost", "", "/tmp/x", true, false, false, "",
       "localhost"},
      {"file://h%41st/x", "file", "hAst", "", "/x", false, false, false, ""},
      // Without a scheme, three slashes start a path, not an empty authority.
      {"///tmp/x", "", "", "", "///tmp/x", false, false, false, ""},
      {"//h/x", "", "h", "", "/x", false, false, false, ""},
  };
  for (const Case& c : cases) {
    Result<URL> u = ParseURL(c.text);
    // Stops the test on a failed parse, since the lines below dereference the result.
    ASSERT_TRUE(u) << c.text << ": " << u.error().Message();
    EXPECT_EQ(u->Scheme, c.scheme) << c.text;
    EXPECT_EQ(u->Hostname(), c.hostname) << c.text;
    EXPECT_EQ(u->Port(), c.port) << c.text;
    EXPECT_EQ(u->Path, c.path) << c.text;
    EXPECT_EQ(u->HasUser, c.user) << c.text;
    EXPECT_EQ(u->HasQuery, c.query) << c.text;
    EXPECT_EQ(u->HasFragment, c.fragment) << c.text;
    EXPECT_EQ(u->Opaque, c.opaque) << c.text;
    if (c.host != nullptr) {
      EXPECT_EQ(u->Host, c.host) << c.text;
    }
  }
  // Covers an empty scheme, escapes that are not hex in host-based, file and fragment texts, an
  // unclosed bracket, a port with a letter, and raw control characters.
  for (const char* bad : {":x", ":nothing", "http://h/%zz", "file:///bad%zz", "http://[::1/",
                          "http://h:8a/", "http://h/\n", "file:///a\tb", "http://h/#%zz"}) {
    EXPECT_FALSE(ParseURL(bad)) << bad;
  }
}

TEST(URL, EscapesPathSegments) {
  EXPECT_EQ(PathEscape("v1.0 beta/x+y@z"), "v1.0%20beta%2Fx+y@z");
  // Dots are escaped only when they make up the whole segment. In "../x" the slash becomes %2F,
  // which already keeps the text a single segment, so its dots stay.
  const std::pair<std::string_view, std::string_view> dots[] = {
      {"..", "%2E%2E"}, {".", "%2E"}, {"...", "..."}, {"a..b", "a..b"}, {"../x", "..%2Fx"}};
  for (const auto& [segment, escaped] : dots) {
    EXPECT_EQ(PathEscape(segment), escaped) << segment;
    // The "?" matches no segment in the table, so a failed unescape shows up as a mismatch.
    EXPECT_EQ(PathUnescape(escaped).value_or("?"), segment) << segment;
  }
  // A plus stays a plus in a path; it does not turn into a space.
  EXPECT_EQ(*PathUnescape("v1.0%20beta%2Fx+y"), "v1.0 beta/x+y");
  // An escape needs two hex digits: the first text ends after one, the next has a letter outside
  // the hex range.
  EXPECT_FALSE(PathUnescape("a%2"));
  EXPECT_FALSE(PathUnescape("a%g0"));
}

TEST(URL, EscapesQueryValues) {
  // A space becomes "+", so a literal plus must become %2B to stay distinct.
  EXPECT_EQ(QueryEscape("Hello, world! a+b=c&d~e_f-g.h"),
            "Hello%2C+world%21+a%2Bb%3Dc%26d~e_f-g.h");
  // Escaping works byte by byte, so the two-byte é gives two escapes.
  EXPECT_EQ(QueryEscape("caf\xc3\xa9 /"), "caf%C3%A9+%2F");
  EXPECT_EQ(QueryEscape(""), "");
}

}  // namespace
}  // namespace base
