/*
 * Fills a rowTable out of order and with repeated keys, then checks its order, lookups and
 * clearing.
 */
#include "orvo/ui/list/row_table.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace orvo::ui {
namespace {

std::vector<int> keysOf(const rowTable<int, size_t>& t) {
  std::vector<int> out;
  for (const auto& [k, v] : t) out.push_back(k);
  return out;
}

TEST(RowTable, KeepsKeysInOrderWhicheverOrderTheyCome) {
  rowTable<int, size_t> t;
  // The second 9 meets an existing entry, while 1, 7 and 2 must be inserted before larger keys.
  for (int k : {4, 9, 1, 7, 9, 2}) t.set(k, static_cast<size_t>(k) * 10);
  t.set(1, 11);
  EXPECT_EQ(keysOf(t), (std::vector<int>{1, 2, 4, 7, 9}));
  ASSERT_NE(t.find(1), t.end());
  EXPECT_EQ(t.find(1)->second, 11u);
  EXPECT_EQ(t.find(9)->second, 90u);
  // 3 falls between two keys and 10 past the last, the two ways a lookup can miss.
  EXPECT_FALSE(t.contains(3));
  EXPECT_FALSE(t.contains(10));
  t.clear();
  EXPECT_TRUE(t.empty());
  EXPECT_EQ(t.find(1), t.end());
}

}  // namespace
}  // namespace orvo::ui
