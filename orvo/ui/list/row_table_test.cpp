#include "orvo/ui/list/row_table.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace orvo::ui {
namespace {

struct rowName {
  int row = 0;
  std::string name;
};

std::vector<int> keysOf(const rowTable<int, size_t>& t) {
  std::vector<int> out;
  for (const auto& [k, v] : t) out.push_back(k);
  return out;
}

TEST(RowTable, KeepsKeysInOrderWhicheverOrderTheyCome) {
  rowTable<int, size_t> t;
  for (int k : {4, 9, 1, 7, 9, 2}) t.set(k, static_cast<size_t>(k) * 10);
  t.set(1, 11);
  EXPECT_EQ(keysOf(t), (std::vector<int>{1, 2, 4, 7, 9}));
  ASSERT_NE(t.find(1), t.end());
  EXPECT_EQ(t.find(1)->second, 11u);
  EXPECT_EQ(t.find(9)->second, 90u);
  EXPECT_FALSE(t.contains(3));
  EXPECT_FALSE(t.contains(10));
  t.erase(4);
  t.erase(5);
  EXPECT_EQ(keysOf(t), (std::vector<int>{1, 2, 7, 9}));
  t.clear();
  EXPECT_TRUE(t.empty());
  EXPECT_EQ(t.find(1), t.end());
}

// What a list's state does every frame: the rows built, in any order, and
// the same again the next frame.
TEST(RowTable, RefillingKeepsTheFirstOfAKeyFrameAfterFrame) {
  const std::vector<std::pair<uint64_t, rowName>> built = {
      {30, {3, "a row key long enough to live on the heap"}},
      {10, {1, "another row key long enough for the heap"}},
      {20, {5, "the later row of an element built twice"}},
      {20, {2, "the earlier row of an element built twice"}},
  };
  rowTable<uint64_t, rowName> t;
  auto refill = [&] {
    t.refill(
        built.size(), [&](size_t i, std::pair<uint64_t, rowName>& e) { e = built[i]; },
        [](const rowName& a, const rowName& b) { return a.row < b.row; });
  };
  refill();
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t.find(10)->second.row, 1);
  EXPECT_EQ(t.find(20)->second.row, 2);
  EXPECT_EQ(t.find(30)->second.row, 3);

  // The next frame's refill writes over the entries sorted the last time.
  refill();
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t.find(20)->second.row, 2);
  EXPECT_EQ(t.find(20)->second.name, "the earlier row of an element built twice");
  EXPECT_EQ(t.find(30)->second.name, "a row key long enough to live on the heap");

  t.refill(
      0, [](size_t, std::pair<uint64_t, rowName>&) {},
      [](const rowName&, const rowName&) { return false; });
  EXPECT_TRUE(t.empty());
}

}  // namespace
}  // namespace orvo::ui
