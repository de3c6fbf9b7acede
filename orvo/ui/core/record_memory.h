#pragma once

// Memory for the records every frame walks over: the chunks of the node
// arena (context.h) and the states (state.h). A large page holds tens of
// megabytes of them, read several times a frame in build order; spread over
// ordinary pages, nearly every record costs a miss of the address
// translation's cache besides its own lines. Blocks are carved from large
// aligned slabs that the system may back with huge pages, so that a walk
// over the records needs few translations.
//
// A given-back block is kept for the next record of its size; the slabs are
// never returned to the system. Under a sanitizer the blocks come from the
// ordinary heap, so that its checks see each one.
//
// Thread contract: any thread (windows build on threads of their own).

#include <cstddef>

namespace orvo::ui {

// Whether blocks come from the slabs (false under a sanitizer).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kRecordMemoryPooled = false;
#else
inline constexpr bool kRecordMemoryPooled = true;
#endif

// A block of at least size bytes aligned to a cache line (64 bytes).
void* takeRecordMemory(std::size_t size);
// Gives back a block from takeRecordMemory of the same size.
void giveRecordMemory(void* block, std::size_t size);

}  // namespace orvo::ui
