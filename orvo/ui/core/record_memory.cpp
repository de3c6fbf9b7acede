#include "orvo/ui/core/record_memory.h"

#include <sys/mman.h>

#include <cstdlib>
#include <mutex>
#include <new>

namespace orvo::ui {
namespace {

constexpr std::size_t kLine = 64;
// The size and alignment of a huge page on the common systems.
constexpr std::size_t kSlab = std::size_t{2} << 20;
// Larger blocks would waste much of a slab's end.
constexpr std::size_t kLargestPooled = kSlab / 16;

struct freeBlock {
  freeBlock* next;
};

// One free list per block size; a process has a handful of record types.
struct sizeClass {
  std::size_t size = 0;
  freeBlock* free = nullptr;
};

struct pool {
  std::mutex mu;
  sizeClass classes[8];
  char* slab = nullptr;  // the part of the newest slab not carved yet
  std::size_t left = 0;

  sizeClass* classOf(std::size_t size) {
    for (sizeClass& c : classes) {
      if (c.size == size) return &c;
      if (c.size == 0) {
        c.size = size;
        return &c;
      }
    }
    return nullptr;
  }

  void* carve(std::size_t size) {
    if (left < size) {
      void* fresh = std::aligned_alloc(kSlab, kSlab);
      if (fresh == nullptr) return nullptr;
#ifdef MADV_HUGEPAGE
      madvise(fresh, kSlab, MADV_HUGEPAGE);
#endif
      // The rest of the old slab is too small for this size; smaller
      // records are rare enough that it is not kept for them.
      slab = static_cast<char*>(fresh);
      left = kSlab;
    }
    void* block = slab;
    slab += size;
    left -= size;
    return block;
  }
};

pool& records() {
  static pool* p = new pool;  // never destroyed: states may outlive static destruction
  return *p;
}

std::size_t rounded(std::size_t size) { return (size + kLine - 1) / kLine * kLine; }

void* heapBlock(std::size_t size) { return ::operator new (size, std::align_val_t{kLine}); }

}  // namespace

void* takeRecordMemory(std::size_t size) {
  size = rounded(size);
  if (!kRecordMemoryPooled || size > kLargestPooled) return heapBlock(size);
  pool& p = records();
  std::lock_guard lock(p.mu);
  sizeClass* c = p.classOf(size);
  if (c == nullptr) return heapBlock(size);
  if (freeBlock* b = c->free; b != nullptr) {
    c->free = b->next;
    return b;
  }
  // Without a slab the heap serves; the block joins the list all the same.
  void* block = p.carve(size);
  return block != nullptr ? block : heapBlock(size);
}

void giveRecordMemory(void* block, std::size_t size) {
  if (block == nullptr) return;
  size = rounded(size);
  if (kRecordMemoryPooled && size <= kLargestPooled) {
    pool& p = records();
    std::lock_guard lock(p.mu);
    for (sizeClass& c : p.classes) {
      if (c.size != size) continue;
      c.free = new (block) freeBlock{c.free};
      return;
    }
  }
  ::operator delete (block, std::align_val_t{kLine});
}

}  // namespace orvo::ui
