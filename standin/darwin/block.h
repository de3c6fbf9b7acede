#pragma once

// Blocks as the platform lays them out (isa, flags, reserved, invoke,
// descriptor, then captured state), the block runtime's copy and release, and
// the stand-in's own way to make blocks from C++ and to call any block.
//
//   Id done = MakeBlock<void(bool)>([&](bool ok) { ... });   // +1
//   InvokeBlock<void(bool)>(done, true);
//   BlockRelease(done);
//
// A block is an object: its isa is one of the block classes, which answer
// copy, retain, release and autorelease through BlockCopy and BlockRelease.
// Thread contract: copy and release are thread-safe; a block's function runs
// on the thread that invokes it.

#include <cstdint>
#include <functional>
#include <utility>

#include "standin/darwin/types.h"

namespace standin::darwin {

struct BlockDescriptor {
  unsigned long reserved = 0;
  unsigned long size = 0;
  // Present only when the block's flags say kBlockHasCopyDispose.
  void (*copy)(void* dst, const void* src) = nullptr;
  void (*dispose)(const void* block) = nullptr;
};

struct BlockLayout {
  void* isa;
  std::int32_t flags;
  std::int32_t reserved;
  void* invoke;
  const BlockDescriptor* descriptor;
};

inline constexpr std::int32_t kBlockDeallocating = 0x0001;
inline constexpr std::int32_t kBlockRefcountMask = 0xfffe;  // counts in steps of 2
inline constexpr std::int32_t kBlockNeedsFree = 1 << 24;
inline constexpr std::int32_t kBlockHasCopyDispose = 1 << 25;
inline constexpr std::int32_t kBlockIsGlobal = 1 << 28;
inline constexpr std::int32_t kBlockHasSignature = 1 << 30;

// _Block_copy: a stack block is copied to the heap (its copy helper runs), a
// heap block gains a reference, a global block is answered as it is.
void* BlockCopy(const void* block);
// _Block_release: a heap block loses a reference; the last one runs its
// dispose helper and frees it. Stack and global blocks are left alone.
void BlockRelease(const void* block);
inline void BlockRelease(Id block) { BlockRelease(reinterpret_cast<const void*>(block)); }

// The addresses blocks carry as their isa (the _NSConcrete... symbols).
void* StackBlockClass();
void* MallocBlockClass();
void* GlobalBlockClass();

namespace detail {
template <class Sig>
struct BlockMaker;

template <class R, class... A>
struct BlockMaker<R(A...)> {
  struct Literal {
    BlockLayout head;
    std::function<R(A...)>* fn;
  };

  static R Invoke(Literal* self, A... args) { return (*self->fn)(args...); }
  static void Dispose(const void* block) { delete static_cast<const Literal*>(block)->fn; }
  static void CopyFromStack(void*, const void*);

  static const BlockDescriptor& Descriptor() {
    static const BlockDescriptor descriptor{0, sizeof(Literal), &CopyFromStack, &Dispose};
    return descriptor;
  }
};

// Heap blocks the stand-in makes are never on a stack, so nothing copies them
// from one.
[[noreturn]] void StandInBlockCopiedFromStack();

template <class R, class... A>
void BlockMaker<R(A...)>::CopyFromStack(void*, const void*) {
  StandInBlockCopiedFromStack();
}

// Room for a heap block of this size, released by BlockRelease.
void* AllocateHeapBlock(unsigned long size);
}  // namespace detail

// A new heap block (+1) whose invocation calls fn with the block's arguments.
template <class Sig>
Id MakeBlock(std::function<Sig> fn) {
  using Maker = detail::BlockMaker<Sig>;
  auto* literal = static_cast<typename Maker::Literal*>(
      detail::AllocateHeapBlock(sizeof(typename Maker::Literal)));
  literal->head = BlockLayout{MallocBlockClass(), kBlockNeedsFree | kBlockHasCopyDispose | 2, 0,
                              reinterpret_cast<void*>(&Maker::Invoke), &Maker::Descriptor()};
  literal->fn = new std::function<Sig>(std::move(fn));
  return reinterpret_cast<Id>(literal);
}

// Calls a block (any maker's) with the shape Sig; a nil block stops the program.
template <class Sig>
struct BlockCall;

template <class R, class... A>
struct BlockCall<R(A...)> {
  static R Run(Id block, A... args);
};

[[noreturn]] void NilBlockInvoked();

template <class R, class... A>
R BlockCall<R(A...)>::Run(Id block, A... args) {
  if (block == 0) NilBlockInvoked();
  auto* layout = reinterpret_cast<BlockLayout*>(block);
  return reinterpret_cast<R (*)(Id, A...)>(layout->invoke)(block, args...);
}

template <class Sig, class... Args>
auto InvokeBlock(Id block, Args&&... args) {
  return BlockCall<Sig>::Run(block, std::forward<Args>(args)...);
}

}  // namespace standin::darwin
