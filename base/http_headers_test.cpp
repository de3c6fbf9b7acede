#include "base/http_headers.h"

#include <gtest/gtest.h>

namespace base {
namespace {

using Values = std::vector<std::string>;

TEST(HttpHeaders, LooksUpNamesWithoutRegardToCase) {
  HttpHeaders headers;
  headers.Add("Content-Type", "text/plain");
  EXPECT_TRUE(headers.Has("content-type"));
  EXPECT_EQ(headers.Get("CONTENT-TYPE"), "text/plain");
  EXPECT_FALSE(headers.Has("Content-Length"));
  EXPECT_EQ(headers.Get("Content-Length"), "");
}

TEST(HttpHeaders, AddKeepsRepeatsInOrderAndSetReplacesThemAll) {
  HttpHeaders headers;
  headers.Add("Accept", "a");
  headers.Add("X-Tag", "1");
  headers.Add("x-tag", "2");
  headers.Add("Other", "o");
  headers.Add("X-TAG", "3");
  EXPECT_EQ(headers.Values("X-Tag"), (Values{"1", "2", "3"}));

  headers.Set("x-Tag", "only");
  EXPECT_EQ(headers.Values("X-Tag"), Values{"only"});
  // The replacement takes the place of the first value, spelled as given.
  ASSERT_EQ(headers.size(), 3u);
  EXPECT_EQ(headers.entries()[1], (HttpHeaders::Entry{"x-Tag", "only"}));
  EXPECT_EQ(headers.entries()[2].first, "Other");

  headers.Set("New", "n");
  EXPECT_EQ(headers.entries().back(), (HttpHeaders::Entry{"New", "n"}));
}

TEST(HttpHeaders, RemoveDropsEveryValue) {
  HttpHeaders headers;
  headers.Add("Cookie", "a");
  headers.Add("COOKIE", "b");
  headers.Add("Host", "h");
  headers.Remove("cookie");
  EXPECT_FALSE(headers.Has("Cookie"));
  EXPECT_EQ(headers.size(), 1u);
}

TEST(HttpHeaders, TokensAndCanonicalNames) {
  const struct {
    const char* name;
    bool token;
    const char* canonical;
  } cases[] = {
      {"content-type", true, "Content-Type"},
      {"CONTENT-TYPE", true, "Content-Type"},
      {"x-Custom-id", true, "X-Custom-Id"},
      {"www-authenticate", true, "Www-Authenticate"},
      {"a--b", true, "A--B"},
      {"bad name", false, "bad name"},
      {"caf\xc3\xa9", false, "caf\xc3\xa9"},
      {"", false, ""},
      {"!#$%&'*+-.^_`|~9", true, "!#$%&'*+-.^_`|~9"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsHTTPToken(c.name), c.token) << c.name;
    EXPECT_EQ(CanonicalHeaderKey(c.name), c.canonical) << c.name;
  }
}

}  // namespace
}  // namespace base
