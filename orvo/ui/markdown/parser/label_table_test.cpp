#include "orvo/ui/markdown/parser/label_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvo::markdown::parser::detail {
namespace {

std::vector<std::string> keys(const labelTable<int>& t) {
  std::vector<std::string> out;
  for (const auto& e : t) out.push_back(e.key);
  return out;
}

TEST(LabelTable, FirstValueStandsAndOrderIsKept) {
  labelTable<int> t;
  EXPECT_EQ(t.find("A"), nullptr);
  EXPECT_TRUE(t.tryEmplace("B", 1).second);
  EXPECT_TRUE(t.tryEmplace("A", 2).second);
  auto [held, added] = t.tryEmplace("B", 3);
  EXPECT_FALSE(added);
  EXPECT_EQ(*held, 1);
  ASSERT_NE(t.find("A"), nullptr);
  EXPECT_EQ(*t.find("A"), 2);
  // A key that is a prefix of another, and the empty key, are keys of their own.
  EXPECT_EQ(t.find("BB"), nullptr);
  EXPECT_EQ(t.find(""), nullptr);
  EXPECT_TRUE(t.tryEmplace("", 4).second);
  EXPECT_EQ(*t.find(""), 4);
  EXPECT_EQ(keys(t), (std::vector<std::string>{"B", "A", ""}));
}

TEST(LabelTable, ManyKeysFoundInAboutOneProbeEach) {
  labelTable<int> t;
  const int n = 100000;
  for (int k = 0; k < n; k++) ASSERT_TRUE(t.tryEmplace("^N" + std::to_string(k), k).second);
  std::uint64_t before = t.probes();
  for (int k = 0; k < n; k++) {
    const int* v = t.find("^N" + std::to_string(k));
    ASSERT_NE(v, nullptr) << k;
    ASSERT_EQ(*v, k);
  }
  EXPECT_EQ(t.find("^N" + std::to_string(n)), nullptr);
  // Never more than half full: a found key costs a slot or two, where a
  // scan would read n / 2 on average.
  EXPECT_LE(t.probes() - before, 2u * n);
  // In the order they were added, each is found at the entry after the last
  // one, without reading the slots; out of order, through the slots.
  EXPECT_EQ(*t.find("^N500"), 500);
  before = t.probes();
  for (int k = 501; k < 600; k++) ASSERT_EQ(*t.find("^N" + std::to_string(k)), k);
  EXPECT_EQ(t.probes() - before, 99u);
  for (int k : {7, 3, 8, 4}) EXPECT_EQ(*t.find("^N" + std::to_string(k)), k);
  EXPECT_EQ(t.size(), static_cast<size_t>(n));
}

TEST(LabelTable, KeepIfRemovesAndReindexes) {
  labelTable<int> t;
  for (int k = 0; k < 40; k++) t.tryEmplace("L" + std::to_string(k), k);
  std::vector<std::string> moved;
  t.keepIf([&](labelTable<int>::entry& e) {
    if (e.value % 3 != 0) return true;
    moved.push_back(std::move(e.key));
    return false;
  });
  EXPECT_EQ(moved.size(), 14u);
  EXPECT_EQ(moved.front(), "L0");
  EXPECT_EQ(t.size(), 26u);
  for (int k = 0; k < 40; k++) {
    const int* v = t.find("L" + std::to_string(k));
    if (k % 3 == 0) {
      EXPECT_EQ(v, nullptr) << k;
    } else {
      ASSERT_NE(v, nullptr) << k;
      EXPECT_EQ(*v, k);
    }
  }
  // A removed key may come back with a new value, after the ones kept.
  EXPECT_TRUE(t.tryEmplace("L3", 99).second);
  EXPECT_EQ(*t.find("L3"), 99);
  EXPECT_EQ(keys(t).front(), "L1");
  EXPECT_EQ(keys(t).back(), "L3");

  EXPECT_EQ(t.size(), 27u);
  t.clear();
  EXPECT_TRUE(t.empty());
  EXPECT_EQ(t.find("L1"), nullptr);
  EXPECT_TRUE(t.tryEmplace("L1", 5).second);
  EXPECT_EQ(*t.find("L1"), 5);
}

}  // namespace
}  // namespace orvo::markdown::parser::detail
