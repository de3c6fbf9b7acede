/*
 * Checks ResolveReference against the examples of the standard and against a few bases shaped like
 * the application's own URLs.
 */
#include "orvo/internal/httpserve/resolve.h"

#include <gtest/gtest.h>

namespace orvo::httpserve {
namespace {

// The normal and abnormal examples of RFC 3986 section 5.4.
TEST(ResolveReference, ExamplesOfTheRFC) {
  // Its path is "/b/c/d;p", so relative names land in "/b/c/". The ";p" is part of the last
  // segment and goes with it.
  const std::string base = "http://a/b/c/d;p?q";
  // Dot segments count only in the path: "g?y/../x" and "g#s/../x" keep theirs. "http:g" has a
  // scheme, so it stands on its own even though the base has the same one.
  const std::pair<const char*, const char*> cases[] = {
      {"g:h", "g:h"},
      {"g", "http://a/b/c/g"},
      {"./g", "http://a/b/c/g"},
      {"g/", "http://a/b/c/g/"},
      {"/g", "http://a/g"},
      {"//g", "http://g"},
      {"?y", "http://a/b/c/d;p?y"},
      {"g?y", "http://a/b/c/g?y"},
      {"#s", "http://a/b/c/d;p?q#s"},
      {"g#s", "http://a/b/c/g#s"},
      {"g?y#s", "http://a/b/c/g?y#s"},
      {";x", "http://a/b/c/;x"},
      {"g;x", "http://a/b/c/g;x"},
      {"g;x?y#s", "http://a/b/c/g;x?y#s"},
      {"", "http://a/b/c/d;p?q"},
      {".", "http://a/b/c/"},
      {"./", "http://a/b/c/"},
      {"..", "http://a/b/"},
      {"../", "http://a/b/"},
      {"../g", "http://a/b/g"},
      {"../..", "http://a/"},
      {"../../", "http://a/"},
      {"../../g", "http://a/g"},
      // Abnormal examples.
      {"../../../g", "http://a/g"},
      {"../../../../g", "http://a/g"},
      {"/./g", "http://a/g"},
      {"/../g", "http://a/g"},
      {"g.", "http://a/b/c/g."},
      {".g", "http://a/b/c/.g"},
      {"g..", "http://a/b/c/g.."},
      {"..g", "http://a/b/c/..g"},
      {"./../g", "http://a/b/g"},
      {"./g/.", "http://a/b/c/g/"},
      {"g/./h", "http://a/b/c/g/h"},
      {"g/../h", "http://a/b/c/h"},
      {"g;x=1/./y", "http://a/b/c/g;x=1/y"},
      {"g;x=1/../y", "http://a/b/c/y"},
      {"g?y/./x", "http://a/b/c/g?y/./x"},
      {"g?y/../x", "http://a/b/c/g?y/../x"},
      {"g#s/./x", "http://a/b/c/g#s/./x"},
      {"g#s/../x", "http://a/b/c/g#s/../x"},
      {"http:g", "http:g"},
  };
  for (const auto& [ref, want] : cases) EXPECT_EQ(ResolveReference(base, ref), want) << ref;
}

TEST(ResolveReference, BaseWithAuthorityAndNoPath) {
  // With no base path at all, a slash must be put between the host and the name.
  EXPECT_EQ(ResolveReference("orvo://localhost", "index.html"), "orvo://localhost/index.html");
  // The colon before the port must not be taken for the end of a scheme. The path merges to
  // "/app/a/../b.js" and shrinks to "/app/b.js", with the query untouched.
  EXPECT_EQ(ResolveReference("http://h:5173/app/", "a/../b.js?v=1"), "http://h:5173/app/b.js?v=1");
}

}  // namespace
}  // namespace orvo::httpserve
