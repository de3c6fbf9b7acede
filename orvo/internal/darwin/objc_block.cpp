#include "orvo/internal/darwin/objc_block.h"

#include "orvo/internal/darwin/objc_entries.h"

namespace orvo::darwin {

void releaseBlock(Id block) {
  if (block != 0) detail::entries().blockRelease(reinterpret_cast<const void*>(block));
}

namespace detail {

void* stackBlockIsa() { return entries().stackBlockIsa; }

Id copyBlock(const void* block) { return reinterpret_cast<Id>(entries().blockCopy(block)); }

}  // namespace detail
}  // namespace orvo::darwin
