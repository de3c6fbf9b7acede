/*
 * Keeps a block's lifetime in its flags word: copy, retain and release sent to a block object end
 * in BlockCopy and BlockRelease, which read the flags to tell heap, global and stack blocks apart.
 * The count moves in steps of 2 because the lowest bit belongs to kBlockDeallocating.
 */
#include "standin/darwin/block.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "base/error.h"
#include "standin/darwin/autorelease_pool.h"
#include "standin/darwin/builtins.h"
#include "standin/darwin/class_builder.h"

namespace standin::darwin {
namespace {

ClassRec* gStackBlock = nullptr;  // set once while the runtime is built
ClassRec* gMallocBlock = nullptr;
ClassRec* gGlobalBlock = nullptr;

// The layout declares flags as a plain integer, so atomicity is added at each access; the
// const_cast lets the count change behind the const pointers that copy and release take.
std::atomic_ref<std::int32_t> flagsOf(const void* block) {
  return std::atomic_ref<std::int32_t>(
      const_cast<BlockLayout*>(static_cast<const BlockLayout*>(block))->flags);
}

Id retainBlock(Id self) { return reinterpret_cast<Id>(BlockCopy(reinterpret_cast<void*>(self))); }

void releaseBlock(Id self) { BlockRelease(self); }

Id autoreleaseBlock(Id self) {
  Autorelease(self);
  return self;
}

Word blockRetainCount(Id self) {
  std::int32_t flags = flagsOf(reinterpret_cast<void*>(self)).load();
  // Count bits holding 4 mean two references; a stack or global block keeps no count and answers
  // 1.
  return (flags & kBlockNeedsFree) ? static_cast<Word>((flags & kBlockRefcountMask) / 2) : 1;
}

}  // namespace

void* BlockCopy(const void* block) {
  if (block == nullptr) return nullptr;
  const auto* b = static_cast<const BlockLayout*>(block);
  auto flags = flagsOf(block);
  if (flags.load() & kBlockNeedsFree) {
    std::int32_t old = flags.fetch_add(2);
    // The old value is tested: at 0xfffe, which is 32767 references, another step of 2 carries out
    // of the count bits into the flags above.
    if ((old & kBlockRefcountMask) == kBlockRefcountMask) {
      base::Fatal("standin: block reference count overflow");
    }
    return const_cast<void*>(block);
  }
  if (flags.load() & kBlockIsGlobal) return const_cast<void*>(block);
  auto* heap = static_cast<BlockLayout*>(detail::AllocateHeapBlock(b->descriptor->size));
  std::memcpy(heap, b, b->descriptor->size);
  heap->isa = gMallocBlock;
  // memcpy brought over the source's isa and flags, so both are replaced: the count restarts at 2,
  // one reference for the caller, and kBlockNeedsFree makes BlockRelease free the memory.
  heap->flags = (b->flags & ~(kBlockRefcountMask | kBlockDeallocating)) | kBlockNeedsFree | 2;
  // The helper runs last, on a destination that already holds the captured bytes.
  if (b->flags & kBlockHasCopyDispose) b->descriptor->copy(heap, b);
  return heap;
}

void BlockRelease(const void* block) {
  if (block == nullptr) return;
  auto flags = flagsOf(block);
  if (!(flags.load() & kBlockNeedsFree)) return;
  std::int32_t old = flags.fetch_sub(2);
  if ((old & kBlockRefcountMask) == 0)
    base::Fatal("standin: block released more often than retained");
  // An old count of 2 was the last reference; going from 4 to 2 leaves the block alive.
  if ((old & kBlockRefcountMask) != 2) return;
  const auto* b = static_cast<const BlockLayout*>(block);
  if (b->flags & kBlockHasCopyDispose) b->descriptor->dispose(block);
  std::free(const_cast<void*>(block));
}

// Each asks for the runtime first: the block classes exist once it is built.
void* StackBlockClass() {
  GetRuntime();
  return gStackBlock;
}

void* MallocBlockClass() {
  GetRuntime();
  return gMallocBlock;
}

void* GlobalBlockClass() {
  GetRuntime();
  return gGlobalBlock;
}

namespace detail {

void StandInBlockCopiedFromStack() {
  base::Fatal("standin: a stand-in heap block was copied as a stack block");
}

void* AllocateHeapBlock(unsigned long size) {
  void* p = std::malloc(size);
  if (p == nullptr) base::Fatal("standin: out of memory for a block");
  return p;
}

}  // namespace detail

void NilBlockInvoked() { base::Fatal("standin: nil block invoked"); }

void DefineBlockClasses(Runtime& rt) {
  // Blocks are not Objects: their methods take the raw reference.
  ClassBuilder<void>(rt, "NSBlock", "NSObject")
      .Method<&retainBlock>("retain")
      .Method<&retainBlock>("copy")
      .Method<&releaseBlock>("release")
      .Method<&autoreleaseBlock>("autorelease")
      .Method<&blockRetainCount>("retainCount");
  // NSBlock has to be defined before these three, which name it as superclass.
  gStackBlock = &ClassBuilder<void>(rt, "__NSStackBlock__", "NSBlock").Class();
  gMallocBlock = &ClassBuilder<void>(rt, "__NSMallocBlock__", "NSBlock").Class();
  gGlobalBlock = &ClassBuilder<void>(rt, "__NSGlobalBlock__", "NSBlock").Class();
}

}  // namespace standin::darwin
