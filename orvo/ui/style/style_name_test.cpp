/*
 * Checks that equal names resolve to one pool entry and that the empty name stays out of the pool.
 * The pool serves the whole process and never shrinks, so both tests compare its size with a count
 * taken earlier rather than with a fixed number.
 */
#include "orvo/ui/style/style_name.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace orvo::ui {
namespace {

TEST(StyleName, EqualNamesShareOneEntryOfThePool) {
  std::string made = "style-name-test-family";
  styleName first = std::string_view(made);
  size_t pooled = styleName::pooledCount();
  // The same name from other storage, set again and again, finds the entry.
  for (int i = 0; i < 3; i++) {
    styleName again = std::string(made);
    EXPECT_EQ(again, first);
    EXPECT_EQ(&again.str(), &first.str());
  }
  EXPECT_EQ(styleName::pooledCount(), pooled);
  styleName other = "style-name-test-other";
  EXPECT_EQ(styleName::pooledCount(), pooled + 1);
  EXPECT_FALSE(other == first);
  EXPECT_EQ(first, "style-name-test-family");
  EXPECT_EQ(static_cast<const std::string&>(first), made);
}

TEST(StyleName, TheEmptyNameIsNotPooled) {
  size_t pooled = styleName::pooledCount();
  styleName none = "";
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(none, styleName());
  EXPECT_EQ(none.str(), "");
  styleName set = "style-name-test-cleared";
  // Drops only this name's pointer; the entry stays pooled, so the count below is still one
  // higher.
  set.clear();
  EXPECT_EQ(set, styleName());
  EXPECT_EQ(styleName::pooledCount(), pooled + 1);
}

}  // namespace
}  // namespace orvo::ui
