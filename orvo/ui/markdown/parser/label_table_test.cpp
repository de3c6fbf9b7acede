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

TEST(LabelTable, AddedKeysAreIndexedWhenNextReadAndTheFirstValueStands) {
  labelTable<int> t;
  t.tryEmplace("A", 1);
  // Repeats among the added keys, of a key already there and of one added
  // in the same run, then a read of each kind.
  for (auto [key, value] : std::vector<std::pair<std::string, int>>{
           {"B", 2}, {"A", 3}, {"C", 4}, {"B", 5}, {"D", 6}, {"C", 7}}) {
    t.add(key, value);
  }
  EXPECT_EQ(t.size(), 4u);
  EXPECT_EQ(keys(t), (std::vector<std::string>{"A", "B", "C", "D"}));
  for (auto [key, value] :
       std::vector<std::pair<std::string, int>>{{"A", 1}, {"B", 2}, {"C", 4}, {"D", 6}}) {
    ASSERT_NE(t.find(key), nullptr) << key;
    EXPECT_EQ(*t.find(key), value) << key;
  }
  t.add("E", 8);
  EXPECT_FALSE(t.tryEmplace("E", 9).second);
  EXPECT_EQ(*t.find("E"), 8);
  t.add("F", 10);
  t.add("A", 11);
  t.keepIf([](const labelTable<int>::entry& e) { return e.value % 2 == 0; });
  EXPECT_EQ(keys(t), (std::vector<std::string>{"B", "C", "D", "E", "F"}));
  EXPECT_EQ(t.find("A"), nullptr);
}

TEST(LabelTable, KeysAddedManyTimesHoldOneEntryEach) {
  labelTable<int> t;
  const int n = 50000;
  for (int k = 0; k < n; k++) {
    t.add("^SAME", k);
    t.add("^N" + std::to_string(k % 100), k);
  }
  EXPECT_EQ(t.size(), 101u);
  EXPECT_EQ(*t.find("^SAME"), 0);
  EXPECT_EQ(*t.find("^N99"), 99);
  // Each key was looked for once or twice while it waited, never against
  // every key added: about a probe or two for each addition.
  EXPECT_LE(t.probes(), 4u * 2 * n);
}

}  // namespace
}  // namespace orvo::markdown::parser::detail
