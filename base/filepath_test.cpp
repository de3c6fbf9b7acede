/*
 * Pins the path rules with tables of inputs and exact results, including the empty path, the root
 * and doubled slashes.
 */
#include "base/filepath.h"

#include <gtest/gtest.h>

namespace base::filepath {
namespace {

TEST(Filepath, CleanLikeGo) {
  struct Case {
    std::string_view in, want;
  };
  const Case cases[] = {
      {"", "."},
      {"/", "/"},
      {"abc/", "abc"},
      {"a//b", "a/b"},
      {"a/./b", "a/b"},
      {"a/b/..", "a"},
      {"a/..", "."},
      {"..", ".."},
      {"../../x", "../../x"},
      {"a/../../b", "../b"},
      {"/../a", "/a"},
      {"/a/b/../../..", "/"},
      {"./", "."},
      {"abc/def/ghi/../jkl", "abc/def/jkl"},
      {"//a/./b/", "/a/b"},
  };
  // The input is printed on failure, since the rows have no names.
  for (const Case& c : cases) EXPECT_EQ(Clean(c.in), c.want) << c.in;
}

TEST(Filepath, JoinDirBaseExt) {
  EXPECT_EQ(Join({"/home/u", ".config", "kuvo"}), "/home/u/.config/kuvo");
  EXPECT_EQ(Join({"", "a", "", "b/"}), "a/b");
  EXPECT_EQ(Join({"", ""}), "");
  // Cleaning happens after joining, so ".." in a later element can remove an earlier one.
  EXPECT_EQ(Join({"a", "../b"}), "b");

  struct Case {
    std::string_view in, dir, base, ext;
  };
  // "/a/b/" shows the split: Dir sees an empty last element and keeps b, while Base drops the
  // trailing slash first and returns b.
  const Case cases[] = {
      {"/a/b/c.txt", "/a/b", "c.txt", ".txt"},
      {"c.tar.gz", ".", "c.tar.gz", ".gz"},
      {"/a/b/", "/a/b", "b", ""},
      {"/", "/", "/", ""},
      {"", ".", ".", ""},
      {"a.d/b", "a.d", "b", ""},
      {"/x//y", "/x", "y", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Dir(c.in), c.dir) << c.in;
    EXPECT_EQ(Base(c.in), c.base) << c.in;
    EXPECT_EQ(Ext(c.in), c.ext) << c.in;
  }
}

}  // namespace
}  // namespace base::filepath
