/*
 * Runs tables of inputs through Slug and linkAllowed, with and without a window that routes paths.
 */
#include "orvo/ui/markdown/anchors.h"

#include <gtest/gtest.h>

namespace orvo::markdown {
namespace {

TEST(Anchors, Slug) {
  struct Case {
    std::string_view text;
    std::string_view want;
  };
  // In "C++ & Rust" the ampersand is dropped but the spaces on both sides stay, hence two dashes.
  const Case cases[] = {
      {"Hello World!", "hello-world"},  {"  A  B ", "a--b"},       {"Übersicht", "übersicht"},
      {"snake_case 2", "snake_case-2"}, {"C++ & Rust", "c--rust"}, {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Slug(c.text), c.want) << c.text;
}

TEST(Anchors, LinkAllowed) {
  struct Case {
    std::string_view dest;
    bool routed;
    bool want;
  };
  // Many refused destinations are tried with routing on, which shows that routing does not lift
  // the refusal. The NUL case gives its length, as a plain literal would end at the NUL.
  const Case cases[] = {
      {"https://e.com/x", false, true},
      {"HTTP://e.com", false, true},
      {"mailto:a@b.c", false, true},
      {"javascript:alert(1)", true, false},
      {"file:///etc/passwd", true, false},
      {"https://e.com/\x01", false, false},
      {"https:\\\\e.com", true, false},
      {std::string_view("a\0b", 3), true, false},
      {"//e.com/x", true, false},
      {"docs/a.md", false, false},
      {"docs/a.md", true, true},
      {"a/b:c", true, true},
      {"?q=1", true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(linkAllowed(c.dest, c.routed ? Routed::Yes : Routed::No), c.want)
        << c.dest << " " << c.routed;
  }
}

}  // namespace
}  // namespace orvo::markdown
