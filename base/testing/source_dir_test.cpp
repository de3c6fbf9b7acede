#include "base/testing/source_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

namespace {

// Started on its own (no environment), the binary still finds the tree.
TEST(SourceDir, FindsTheTreeItWasBuiltFrom) {
  ASSERT_EQ(unsetenv("KUVO_SOURCE_DIR"), 0);
  EXPECT_TRUE(
      std::filesystem::is_regular_file(base::testing::SourcePath("base/testing/source_dir.h")))
      << base::testing::SourceDir();
}

// The environment points the binary at another checkout; empty means unset.
TEST(SourceDir, EnvironmentOverridesAndEmptyIsIgnored) {
  ASSERT_EQ(unsetenv("KUVO_SOURCE_DIR"), 0);
  const std::string built = base::testing::SourceDir();
  ASSERT_EQ(setenv("KUVO_SOURCE_DIR", "/elsewhere/kuvo", 1), 0);
  EXPECT_EQ(base::testing::SourceDir(), "/elsewhere/kuvo");
  EXPECT_EQ(base::testing::SourcePath("a/b.txt"), "/elsewhere/kuvo/a/b.txt");
  ASSERT_EQ(setenv("KUVO_SOURCE_DIR", "", 1), 0);
  EXPECT_EQ(base::testing::SourceDir(), built);
}

}  // namespace
