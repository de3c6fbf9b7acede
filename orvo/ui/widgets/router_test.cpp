/*
 * Checks the router's location, history and matching logic without building a frame. Tables of
 * samples run through resolveLocation, isPath and Route::Match, with each row's own text in the
 * failure output. The history test drives a Router whose View is never called, so navigation has
 * to work before any window shows it. Its steps build on each other: each expectation depends on
 * the position the moves before it left.
 */
#include "orvo/ui/widgets/router.h"

#include <gtest/gtest.h>

#include <string>

namespace orvo::ui {
namespace {

TEST(RouterResolve, RelativeTargetsAndTheReferenceExamples) {
  struct sample {
    const char* at;
    const char* target;
    const char* want;
  };
  // The last block: the normal examples of URL reference resolution against
  // "/b/c/d;p?q", their results cleaned the way the router cleans paths
  // (scheme, host and opaque part dropped, no trailing slash).
  const sample cases[] = {
      {"/tasks/7", "settings", "/tasks/settings"},
      {"/a/b", "../x", "/x"},
      {"/a/b", "?q=1", "/a/b?q=1"},
      {"/a/b?q=1", "", "/a/b?q=1"},
      {"/a", "/x//y/", "/x/y"},
      {"/b/c/d;p?q", "g:h", "/"},  // an opaque reference has no path
      {"/b/c/d;p?q", "g", "/b/c/g"},
      {"/b/c/d;p?q", "./g", "/b/c/g"},
      {"/b/c/d;p?q", "g/", "/b/c/g"},
      {"/b/c/d;p?q", "/g", "/g"},
      {"/b/c/d;p?q", "//g", "/"},
      {"/b/c/d;p?q", "?y", "/b/c/d;p?y"},
      {"/b/c/d;p?q", "g?y", "/b/c/g?y"},
      {"/b/c/d;p?q", "#s", "/b/c/d;p?q"},
      {"/b/c/d;p?q", "g#s", "/b/c/g"},
      {"/b/c/d;p?q", "g?y#s", "/b/c/g?y"},
      {"/b/c/d;p?q", ";x", "/b/c/;x"},
      {"/b/c/d;p?q", "g;x", "/b/c/g;x"},
      {"/b/c/d;p?q", "g;x?y#s", "/b/c/g;x?y"},
      {"/b/c/d;p?q", ".", "/b/c"},
      {"/b/c/d;p?q", "./", "/b/c"},
      {"/b/c/d;p?q", "..", "/b"},
      {"/b/c/d;p?q", "../", "/b"},
      {"/b/c/d;p?q", "../g", "/b/g"},
      {"/b/c/d;p?q", "../..", "/"},
      {"/b/c/d;p?q", "../../", "/"},
      {"/b/c/d;p?q", "../../g", "/g"},
  };
  for (const sample& s : cases) {
    SCOPED_TRACE(std::string(s.at) + " + " + s.target);
    std::string got;
    // An assertion rather than an expectation, since got means nothing when resolving fails; the
    // first such row ends the test.
    ASSERT_TRUE(resolveLocation(s.at, s.target, got));
    EXPECT_EQ(got, s.want);
  }
  std::string got;
  // A broken percent escape makes resolving fail, whereas "g:h" above still resolves, to "/".
  EXPECT_FALSE(resolveLocation("/a", "%zz", got));
}

TEST(RouterResolve, WhatCountsAsAPath) {
  struct sample {
    const char* target;
    bool path;
  };
  // Stricter than resolving: a target with a host, such as "//g", resolves to "/" in the test
  // above, but here it is no path.
  const sample cases[] = {
      {"/tasks/7", true},
      {"settings", true},
      {"../x?q=1", true},
      {"?q=1", true},
      {"https://example.com", false},
      {"mailto:a@b.c", false},
      {"//host/p", false},
      {"%zz", false},
  };
  for (const sample& s : cases) EXPECT_EQ(isPath(s.target), s.path) << s.target;
}

TEST(RouterHistory, PushReplaceAndGo) {
  Router r;
  EXPECT_EQ(r.Location(), "/");
  r.Push("/a/b");
  r.Push("/a/b");  // the same location changes nothing
  EXPECT_EQ(r.entries().size(), 2u);
  r.Push("%zz");  // does not parse
  EXPECT_EQ(r.Location(), "/a/b");
  // A bare query keeps the path. The first q wins over the second, and its "+" reads as a space.
  r.Push("?q=two+words&q=2");
  EXPECT_EQ(r.Path(), "/a/b");
  EXPECT_EQ(r.Query("q"), "two words");
  EXPECT_EQ(r.Query("none"), "");

  Router many;
  // With the initial "/" this makes 151 entries. The cap drops the oldest 51, "/" and /p/0 to
  // /p/49, so /p/50 becomes the first.
  for (int i = 0; i < 150; i++) many.Push("/p/" + std::to_string(i));
  EXPECT_EQ(many.entries().size(), kRouterHistory);
  int back = 0;
  while (many.CanGoBack()) {
    many.Back();
    back++;
  }
  EXPECT_EQ(back, 99);
  EXPECT_EQ(many.Location(), "/p/50");

  many.Go(97);  // to the second-to-last
  // From index 97, /p/147, only two entries lie ahead, so a move of five stops at index 99.
  many.Go(5);
  EXPECT_EQ(many.Location(), "/p/149");
  EXPECT_FALSE(many.CanGoForward());
  size_t at = many.at();
  many.Go(0);
  EXPECT_EQ(many.at(), at);

  many.Back();
  many.Replace("?x=1");
  EXPECT_EQ(many.Location(), "/p/148?x=1");
  EXPECT_TRUE(many.CanGoForward());
  many.Push("/new");  // drops the entries after the current one
  EXPECT_FALSE(many.CanGoForward());
}

TEST(RouterMatch, PatternsAndParameters) {
  struct sample {
    const char* location;
    const char* pattern;
    bool matches;
    const char* param;
    const char* value;
    int rest;
  };
  // rest is the index of the first segment the rest parameter takes, or -1. For "/files" it is 1,
  // equal to the segment count, so the parameter matches nothing and is empty.
  const sample cases[] = {
      {"/tasks/7", "/tasks/{id}", true, "id", "7", -1},
      {"/tasks/7/log", "/tasks/{id}", false, "id", "", -1},
      {"/files", "/files/{path...}", true, "path", "", 1},
      {"/files/a/b", "files/{path...}/", true, "path", "a/b", 1},
      {"/Tasks/7", "/tasks/{id}", false, "id", "", -1},
      {"/a%20b/c", "/{name}/c", true, "name", "a b", -1},
      {"/", "/", true, "x", "", -1},
  };
  for (const sample& s : cases) {
    SCOPED_TRACE(std::string(s.location) + " ~ " + s.pattern);
    Route route(s.location);
    EXPECT_EQ(route.Match(s.pattern), s.matches);
    EXPECT_EQ(route.Param(s.param), s.value);
    EXPECT_EQ(route.rest, s.rest);
  }

  // A failed match keeps what the last successful one bound.
  Route route("/tasks/7");
  ASSERT_TRUE(route.Match("/tasks/{id}"));
  EXPECT_FALSE(route.Match("/other/{id}"));
  EXPECT_EQ(route.Param("id"), "7");
  // The inherited id is hidden by the route's own "7"; team is found only among the inherited
  // ones.
  route.base = {{"id", "outer"}, {"team", "t1"}};
  EXPECT_EQ(route.Param("id"), "7");
  EXPECT_EQ(route.Param("team"), "t1");
}

TEST(RouterMatchDeathTest, RestParameterMustEndThePattern) {
  Route route("/files/a");
  // The expected text is a regular expression, so its braces are escaped.
  EXPECT_DEATH(route.Match("/files/{path...}/x"),
               "ui: \\{path...\\} does not end the pattern /files/\\{path...\\}/x");
}

}  // namespace
}  // namespace orvo::ui
