/*
 * Checks the tree operations one at a time, through leaf sizes, heights and the text read back.
 * The sizes are chosen around kLeafBytes, 4096, so that texts fall just inside or just outside one
 * leaf; changing that constant means reworking the expected numbers. Several tests compare root
 * pointers, not text, to show that an untouched tree is returned itself and not as a copy.
 */
#include "orvo/internal/rope/node.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orvo/internal/rope/read.h"
#include "orvo/internal/rope/text.h"

namespace orvo::rope {
namespace {

// Byte counts of the leaves from left to right, which shows where the text was cut whatever the
// shape of the tree above.
std::vector<int> leafSizes(const Rope& root) {
  if (!root) return {};
  if (root->IsLeaf()) return {root->sum.Bytes};
  std::vector<int> sizes = leafSizes(root->left);
  for (int size : leafSizes(root->right)) sizes.push_back(size);
  return sizes;
}

TEST(Summary, CountsRunesUnitsAndLines) {
  EXPECT_EQ(Summarize(""), Summary{});
  EXPECT_EQ(Summarize("ab\ncdefgh\nij"), (Summary{12, 12, 12, 2}));
  // a, é, €, 😀, line feed: 1 + 2 + 3 + 4 + 1 bytes; the emoji takes two units.
  EXPECT_EQ(Summarize("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\n"), (Summary{11, 5, 6, 1}));
  // Each byte of an invalid sequence counts as one rune.
  EXPECT_EQ(Summarize("\xE2\x82z\xFF"), (Summary{4, 4, 4, 0}));
}

TEST(Build, EmptyTextIsNull) {
  EXPECT_EQ(Build(""), nullptr);
  EXPECT_EQ(SummaryOf(nullptr), Summary{});
  EXPECT_EQ(Text{nullptr}.Slice(0, 10), "");
}

TEST(Build, CutsLeavesAtRuneBoundariesAfterLeafSize) {
  Rope ascii = Build(std::string(10000, 'x'));
  EXPECT_EQ(leafSizes(ascii), (std::vector<int>{4096, 4096, 1808}));
  // Three leaves are halved into one and two, so the right child has height 2 and the root height
  // 3.
  EXPECT_EQ(ascii->height, 3);

  // A three-byte rune starting at byte 4095 stays whole.
  std::string text = std::string(4095, 'a') + "\xE2\x82\xAC" + "tail";
  Rope rope = Build(text);
  // The cut aimed at byte 4096 falls inside the rune that covers 4095 to 4097, so it moves on to
  // 4098 and leaves "tail" for the second leaf.
  EXPECT_EQ(leafSizes(rope), (std::vector<int>{4098, 4}));
  EXPECT_EQ(Text{rope}.Slice(0, 1 << 20), text);
}

TEST(Build, InvalidBytesCountAsOneByteRunes) {
  // A stray continuation byte right at the cut is a rune of its own.
  std::string text = std::string(4096, 'a') + "\x82" + "bc";
  EXPECT_EQ(leafSizes(Build(text)), (std::vector<int>{4096, 3}));
  // A truncated sequence before the cut does not pull later bytes in.
  text = std::string(4094, 'a') + "\xE2\x82" + "bc";
  EXPECT_EQ(leafSizes(Build(text)), (std::vector<int>{4096, 2}));
}

TEST(Join, MergesLeavesThatFit) {
  // 2000 + 2096 is exactly 4096, the largest sum that still merges; the pair below is one byte
  // over and stays two leaves.
  Rope merged = Join(Build(std::string(2000, 'a')), Build(std::string(2096, 'b')));
  EXPECT_TRUE(merged->IsLeaf());
  EXPECT_EQ(merged->sum.Bytes, 4096);

  Rope pair = Join(Build(std::string(2000, 'a')), Build(std::string(2097, 'b')));
  EXPECT_FALSE(pair->IsLeaf());
  EXPECT_EQ(pair->height, 2);
  EXPECT_EQ(Join(nullptr, pair), pair);
  EXPECT_EQ(Join(pair, nullptr), pair);
}

TEST(Join, RebalancesUnevenTrees) {
  Rope tall = Build(std::string(64 * 4096, 'a'));
  // 4000 bytes cannot merge with a full leaf, so the join has to add a leaf to the tree. Both
  // orders are tried because each side has its own branch in Join.
  Rope small = Build(std::string(4000, 'b'));
  for (const Rope& joined : {Join(tall, small), Join(small, tall)}) {
    EXPECT_EQ(joined->sum.Bytes, 64 * 4096 + 4000);
    EXPECT_LE(joined->height, tall->height + 1);
    EXPECT_LE(std::abs(HeightOf(joined->left) - HeightOf(joined->right)), 1);
  }
  // Bytes 3999 and 4000 are the last of small and the first of tall, so the order of the operands
  // shows here.
  EXPECT_EQ(Text{Join(small, tall)}.Slice(3999, 4001), "ba");
}

TEST(Balance, DoubleRotationWhenInnerGrandchildIsTaller) {
  Rope a = detail::leaf("a");
  Rope b = detail::leaf("b");
  Rope c = detail::leaf("c");
  Rope d = detail::leaf("d");
  // Left child's right side is taller: a left-right case.
  Rope leaning = detail::node(detail::node(a, detail::node(b, c)), d);
  // The left side has height 3 against 1 for d. The rotations regroup the leaves as (a b) (c d),
  // keeping their order.
  Rope fixed = detail::balance(leaning);
  EXPECT_EQ(fixed->height, 3);
  EXPECT_EQ(Text{fixed}.Slice(0, 4), "abcd");
  EXPECT_EQ(fixed->left->height, 2);
  EXPECT_EQ(fixed->right->height, 2);
  // Mirror image.
  Rope mirrored = detail::balance(detail::node(a, detail::node(detail::node(b, c), d)));
  EXPECT_EQ(mirrored->height, 3);
  EXPECT_EQ(Text{mirrored}.Slice(0, 4), "abcd");
  // A balanced node comes back unchanged.
  Rope even = detail::node(a, b);
  EXPECT_EQ(detail::balance(even), even);
}

TEST(Split, CutsAnywhereAndKeepsTheOldRoot) {
  std::string text(10000, 'x');
  text[5000] = 'y';
  Rope root = Build(text);
  // The first leaf holds 4096 bytes, so the cut lands 904 bytes into the second one and has to
  // divide it.
  auto [left, right] = Split(root, 5000);
  EXPECT_EQ(SummaryOf(left).Bytes, 5000);
  EXPECT_EQ(Text{right}.Slice(0, 1), "y");
  EXPECT_EQ(Split(root, 0).first, nullptr);
  EXPECT_EQ(Split(root, 0).second, root);
  EXPECT_EQ(Split(root, 20000).first, root);
  EXPECT_EQ(Split(nullptr, 3).first, nullptr);
  EXPECT_EQ(Text{root}.Slice(0, 10000), text);
}

TEST(Leaf, OwnsItsBytes) {
  std::string text = "borrowed";
  Rope leaf = detail::leaf(text);
  text[0] = 'X';
  EXPECT_EQ(leaf->text, "borrowed");
  EXPECT_EQ(detail::leaf(""), nullptr);
}

}  // namespace
}  // namespace orvo::rope
