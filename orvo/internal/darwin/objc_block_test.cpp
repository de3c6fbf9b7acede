#include "orvo/internal/darwin/objc_block.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "orvo/internal/darwin/objc_convert.h"
#include "standin/darwin/block.h"

namespace orvo::darwin {
namespace {

namespace sd = standin::darwin;

class Blocks : public ::testing::Test {
 protected:
  void SetUp() override { load(); }
};

TEST_F(Blocks, NewBlocksRunWhenFrameworkCodeInvokesThem) {
  withPool([] {
    Id array = nsArray(std::vector<Id>{nsString("a"), nsString("b"), nsString("c")});
    std::string seen;
    Id block = newBlock<void(Id, Word, bool*)>([&](Id item, Word index, bool* stop) {
      seen += goString(item) + std::to_string(index);
      *stop = index == 1;
    });
    send(array, "enumerateObjectsUsingBlock:", block);
    releaseBlock(block);
    EXPECT_EQ(seen, "a0b1");
  });
}

TEST_F(Blocks, NewBlocksCarryTypedValuesAndLiveAsLongAsACopy) {
  auto alive = std::make_shared<int>(1);
  std::weak_ptr<int> watch = alive;
  Id block = newBlock<double(double, Id)>(
      [alive](double x, Id obj) { return x * 2 + static_cast<double>(obj); });
  alive.reset();
  // The framework keeps a copy and lets the creator's reference go.
  void* kept = sd::BlockCopy(reinterpret_cast<void*>(block));
  releaseBlock(block);
  EXPECT_FALSE(watch.expired());
  EXPECT_EQ(
      sd::InvokeBlock<double(double, sd::Id)>(reinterpret_cast<sd::Id>(kept), 1.25, sd::Id{3}),
      5.5);
  sd::BlockRelease(kept);
  EXPECT_TRUE(watch.expired());
}

TEST_F(Blocks, NewBlocksDescribeTheirSignature) {
  Id block = newBlock<void(Id, bool)>([](Id, bool) {});
  const auto* header = reinterpret_cast<const detail::BlockHeader*>(block);
  ASSERT_TRUE(header->flags & detail::kBlockHasSignature);
  EXPECT_STREQ(header->descriptor->signature, "v@?@B");
  releaseBlock(block);
}

TEST_F(Blocks, CallBlockPassesUpToSevenWordsToFrameworkBlocks) {
  Word got[7] = {};
  sd::Id block = sd::MakeBlock<Word(Word, Word, Word, Word, Word, Word, Word)>(
      [&](Word a, Word b, Word c, Word d, Word e, Word f, Word g) {
        Word in[7] = {a, b, c, d, e, f, g};
        std::copy(in, in + 7, got);
        return a + g;
      });
  EXPECT_EQ(callBlock(block, 1, 2, 3, 4, 5, 6, -1), 0u);
  EXPECT_EQ(got[1], 2u);
  EXPECT_EQ(got[5], 6u);
  EXPECT_EQ(got[6], ~Word{0});
  sd::BlockRelease(block);

  bool decided = false;
  sd::Id decision =
      sd::MakeBlock<void(std::int64_t)>([&](std::int64_t policy) { decided = policy == 1; });
  callBlock(decision, 1);
  EXPECT_TRUE(decided);
  sd::BlockRelease(decision);
  EXPECT_EQ(callBlock(0, 1), 0u);
}

}  // namespace
}  // namespace orvo::darwin
