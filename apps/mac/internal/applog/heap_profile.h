#pragma once

// The heap's side of the log store: the allocator's statistics after a
// reclaim pass, and a profile of live memory by allocation site in the
// legacy pprof heap format that google-pprof reads.
//
// Both come from gperftools' tcmalloc, the process's allocator in normal
// builds. It samples allocations, one per 512 KiB allocated on average, as
// cheaply as a counter between samples; a full record of every allocation
// would take a global lock and a stack walk per call. Sanitizer builds keep
// the sanitizers' allocator, and their calls fail with ErrHeapNotAvailable.
//
// Thread contract: safe on any thread.

#include <cstdint>
#include <string>

#include "base/error.h"

namespace kuvo::applog::detail {

BASE_DEFINE_ERROR(ErrHeapNotAvailable, "applog: heap profiles are not available in this build");

// Turns sampling on for the rest of the process (once; later calls change
// nothing). Threads already running start sampling within their next 16 MiB
// of allocations. A rate set in TCMALLOC_SAMPLE_PARAMETER is kept.
void startHeapSampling();

struct heapStats {
  uint64_t live = 0;      // bytes in live objects
  uint64_t inuse = 0;     // bytes in spans holding objects
  uint64_t idle = 0;      // bytes in free spans, released or not
  uint64_t released = 0;  // bytes of free spans returned to the system
  uint64_t sys = 0;       // bytes obtained from the system for the heap
  int64_t gcs = 0;        // reclaim passes so far, this one included
};

// The allocator's count of bytes in live objects, for figures read often
// (frame statistics): no reclaim pass. Null in builds without tcmalloc.
using liveBytesFn = uint64_t (*)();
liveBytesFn liveBytesCounter();

// The allocations made and the bytes they asked for since the first call,
// which starts counting them (a hook on every allocation, so only for the
// frame statistics). Null counters in builds without tcmalloc.
struct allocationCounters {
  uint64_t (*count)() = nullptr;
  uint64_t (*bytes)() = nullptr;
};
allocationCounters countAllocations();

// Returns free memory to the system, then reads the statistics.
[[nodiscard]] base::Result<heapStats> reclaimAndMeasure();

// The sampled live allocations with their call stacks, and the process's
// mappings that name them.
[[nodiscard]] base::Result<std::string> heapProfile();

}  // namespace kuvo::applog::detail
