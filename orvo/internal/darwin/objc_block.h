#pragma once

// Blocks across the bridge, in the platform's layout (isa, 32-bit flags and
// reserved fields, invoke, descriptor). callBlock answers the completion
// handlers AppKit and WebKit pass in; newBlock makes a block whose invocation
// calls a program function, for framework calls that take one.
//
//   callBlock(decisionHandler, /*WKNavigationActionPolicyAllow=*/1);
//   Id done = newBlock<void(Id)>([](Id result) { ... });
//   send(store, "fetchDataRecordsOfTypes:completionHandler:", types, done);
//   releaseBlock(done);   // the framework copied what it keeps
//
// Thread contract: a block's function runs on whichever thread invokes it;
// making and releasing blocks is thread-safe.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "orvo/internal/darwin/objc.h"
#include "orvo/internal/darwin/objc_encoding.h"

namespace orvo::darwin {

// Calls a block with at most 7 argument words after the block itself and
// answers the raw result word; a nil block is not called and answers 0. More
// than 7 words does not compile.
template <class... Args>
Word callBlock(Id block, Args... words) {
  static_assert(sizeof...(Args) <= 7, "orvo: callBlock takes at most 7 argument words");
  if (block == 0) return 0;
  // The invoke pointer follows the isa word and the two 32-bit fields.
  void* invoke = reinterpret_cast<void* const*>(block)[2];
  using Fn = Word (*)(Id, detail::AsWord<Args>...);
  return reinterpret_cast<Fn>(invoke)(block, detail::toWord(words)...);
}

namespace detail {

struct BlockDescriptor {
  unsigned long reserved;
  unsigned long size;
  void (*copy)(void* dst, const void* src);
  void (*dispose)(const void* block);
  const char* signature;
};

struct BlockHeader {
  void* isa;
  std::int32_t flags;
  std::int32_t reserved;
  void* invoke;
  const BlockDescriptor* descriptor;
};

inline constexpr std::int32_t kBlockHasCopyDispose = 1 << 25;
inline constexpr std::int32_t kBlockHasSignature = 1 << 30;

template <class Sig>
struct BlockOf;

// The function lives in a shared record that every copy of the block holds a
// reference to; the last dispose deletes it.
template <class R, class... A>
struct BlockOf<R(A...)> {
  struct Shared {
    std::atomic<int> refs{1};
    std::function<R(A...)> fn;
  };
  struct Literal {
    BlockHeader head;
    Shared* shared;
  };

  static R invoke(Literal* self, A... args) { return self->shared->fn(args...); }
  // The runtime has copied the words already; the copy takes a reference.
  static void copy(void* dst, const void*) {
    static_cast<Literal*>(dst)->shared->refs.fetch_add(1);
  }
  static void dispose(const void* block) {
    Shared* shared = static_cast<const Literal*>(block)->shared;
    if (shared->refs.fetch_sub(1) == 1) delete shared;
  }
  static const BlockDescriptor& descriptor() {
    static const std::string signature = blockEncoding<R, A...>();
    static const BlockDescriptor d{0, sizeof(Literal), &copy, &dispose, signature.c_str()};
    return d;
  }
};

void* stackBlockIsa();
// _Block_copy of a block on the stack: the heap copy, +1.
Id copyBlock(const void* block);

}  // namespace detail

// A new block (+1) whose invocation calls fn with the block's arguments, of
// the shape Sig. Hand it to the framework, then release it with releaseBlock:
// the framework copies what it keeps.
template <class Sig, class F>
Id newBlock(F&& fn) {
  using Block = detail::BlockOf<Sig>;
  auto* shared = new typename Block::Shared();
  shared->fn = std::forward<F>(fn);
  typename Block::Literal literal{
      {detail::stackBlockIsa(), detail::kBlockHasCopyDispose | detail::kBlockHasSignature, 0,
       reinterpret_cast<void*>(&Block::invoke), &Block::descriptor()},
      shared};
  Id heap = detail::copyBlock(&literal);
  Block::dispose(&literal);  // the stack literal's reference ends with it
  return heap;
}

// _Block_release.
void releaseBlock(Id block);

}  // namespace orvo::darwin
