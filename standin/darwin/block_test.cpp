/*
 * Checks block lifetimes for each kind of block: made from C++, laid out on the stack, global and
 * autoreleased. Captured state serves as the witness, either a weak_ptr that expires with the
 * closure or a counter that the copy and dispose helpers move.
 */
#include "standin/darwin/block.h"

#include <gtest/gtest.h>

#include <memory>

#include "standin/darwin/message.h"
#include "standin/darwin/test_support.h"

namespace standin::darwin {
namespace {

TEST(Blocks, MadeBlocksCallTheirFunctionAndFreeItWithTheLastRelease) {
  auto alive = std::make_shared<int>(0);
  std::weak_ptr<int> watch = alive;
  Id block = MakeBlock<Word(Word, double)>(
      [alive](Word w, double d) { return w + static_cast<Word>(d) + static_cast<Word>(*alive); });
  // From here the closure inside the block holds the only strong reference, so watch expires
  // exactly when the block frees its function.
  alive.reset();
  // 40 + 2 + 0, the last term read through the captured pointer.
  EXPECT_EQ(InvokeBlock<Word(Word, double)>(block, Word{40}, 2.0), 42u);
  EXPECT_EQ(ClassOf(block).name, "__NSMallocBlock__");
  Id again = Send<Id>(block, "copy");
  EXPECT_EQ(again, block);
  EXPECT_EQ(Send<Word>(block, "retainCount"), 2u);
  Send<void>(block, "release");
  EXPECT_FALSE(watch.expired());
  BlockRelease(block);
  EXPECT_TRUE(watch.expired());
}

// A block as a compiler lays one out on the stack, with helpers that copy and
// dispose of its captured state.
struct StackLiteral {
  // The head must come first, since the runtime treats a pointer to the literal as a pointer to
  // its BlockLayout.
  BlockLayout head;
  int* copies;
};

int invoke(StackLiteral* self, int x) { return x + *self->copies; }
void copyHelper(void* dst, const void* src) {
  auto* to = static_cast<StackLiteral*>(dst);
  to->copies = static_cast<const StackLiteral*>(src)->copies;
  // The counter is shared by the original and the copy, so it tells how many heap copies are
  // alive.
  ++*to->copies;
}
void disposeHelper(const void* block) { --*static_cast<const StackLiteral*>(block)->copies; }

TEST(Blocks, StackBlocksCopyToTheHeapThroughTheirHelpers) {
  static const BlockDescriptor descriptor{0, sizeof(StackLiteral), &copyHelper, &disposeHelper};
  int copies = 0;
  StackLiteral literal{
      {StackBlockClass(), kBlockHasCopyDispose, 0, reinterpret_cast<void*>(&invoke), &descriptor},
      &copies};
  void* heap = BlockCopy(&literal);
  ASSERT_NE(heap, &literal);
  EXPECT_EQ(copies, 1);
  EXPECT_EQ(static_cast<BlockLayout*>(heap)->isa, MallocBlockClass());
  // copies is 1 while the heap block lives, so 5 + 1 gives 6.
  EXPECT_EQ(InvokeBlock<int(int)>(reinterpret_cast<Id>(heap), 5), 6);
  // Copying a heap block only adds a reference, so two releases are needed before the dispose
  // helper brings copies back to 0.
  EXPECT_EQ(BlockCopy(heap), heap);
  BlockRelease(heap);
  EXPECT_EQ(copies, 1);
  BlockRelease(heap);
  EXPECT_EQ(copies, 0);
}

TEST(Blocks, GlobalBlocksAreNeverCopiedOrFreed) {
  static const BlockDescriptor descriptor{0, sizeof(BlockLayout)};
  // The invoke pointer can be null because this test never calls the block.
  static BlockLayout global{GlobalBlockClass(), kBlockIsGlobal, 0, nullptr, &descriptor};
  EXPECT_EQ(BlockCopy(&global), &global);
  BlockRelease(&global);
  EXPECT_EQ(global.flags, kBlockIsGlobal);
}

TEST(Blocks, AutoreleasedBlockIsReleasedByThePool) {
  auto alive = std::make_shared<int>(0);
  std::weak_ptr<int> watch = alive;
  {
    testing::ScopedPool pool;
    Id block = MakeBlock<void()>([alive] {});
    alive.reset();
    Send<Id>(block, "autorelease");
    EXPECT_FALSE(watch.expired());
  }
  EXPECT_TRUE(watch.expired());
}

}  // namespace
}  // namespace standin::darwin
