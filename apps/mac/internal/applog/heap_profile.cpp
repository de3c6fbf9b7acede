/*
 * Puts a small function interface over gperftools, with a second set of definitions for builds
 * where KUVO_HEAP_PROFILES is off. Allocation totals flow from a malloc hook into process-wide
 * atomics, and the captureless lambdas handed to callers read them back, so plain function
 * pointers are enough. Statistics and profiles are instead asked of MallocExtension at each call.
 * In the other build the same functions give null pointers or ErrHeapNotAvailable, so callers need
 * no conditional code of their own.
 */
#include "apps/mac/internal/applog/heap_profile.h"

#include <atomic>
#include <cstdlib>

#if KUVO_HEAP_PROFILES
#include <gperftools/malloc_extension.h>
#include <gperftools/malloc_hook_c.h>

// tcmalloc's sampling interval. gperftools reads it from
// TCMALLOC_SAMPLE_PARAMETER before main and declares no setter, but it keeps
// the value in this exported flag and reads it again at every sampling
// point, so that a change at run time takes effect.
namespace FLAG__namespace_do_not_use_directly_use_DECLARE_int64_instead {
extern int64_t FLAGS_tcmalloc_sample_parameter;
}  // namespace FLAG__namespace_do_not_use_directly_use_DECLARE_int64_instead
#endif

namespace kuvo::applog::detail {

#if KUVO_HEAP_PROFILES

namespace {

std::atomic<int64_t> gReclaims = 0;
std::atomic<uint64_t> gAllocations = 0;
std::atomic<uint64_t> gAllocatedBytes = 0;

// Runs inside the allocator on the allocating thread, so it must not allocate: that would enter
// the hook again. Relaxed order is enough for two independent totals, though a reader may see the
// count move before the bytes.
void countNew(const void* /*ptr*/, size_t size) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  gAllocatedBytes.fetch_add(size, std::memory_order_relaxed);
}

}  // namespace

allocationCounters countAllocations() {
  // The static initialiser adds the hook once even when threads race here; a second registration
  // would count each allocation twice.
  static const bool hooked = MallocHook_AddNewHook(&countNew) != 0;
  if (!hooked) return {};
  return {
      .count = [] { return gAllocations.load(std::memory_order_relaxed); },
      .bytes = [] { return gAllocatedBytes.load(std::memory_order_relaxed); },
  };
}

void startHeapSampling() {
  constexpr int64_t kSampleBytes = 512 << 10;
  static const bool started = [] {
    const char* set = std::getenv("TCMALLOC_SAMPLE_PARAMETER");
    // An empty variable counts as unset.
    if (set == nullptr || *set == '\0') {
      FLAG__namespace_do_not_use_directly_use_DECLARE_int64_instead::
          FLAGS_tcmalloc_sample_parameter = kSampleBytes;
    }
    return true;
  }();
  (void)started;
}

liveBytesFn liveBytesCounter() {
  return [] {
    // Stays 0 if the allocator does not know the property, as the call's result is not checked.
    size_t live = 0;
    MallocExtension::instance()->GetNumericProperty("generic.current_allocated_bytes", &live);
    return static_cast<uint64_t>(live);
  };
}

base::Result<heapStats> reclaimAndMeasure() {
  MallocExtension* m = MallocExtension::instance();
  // Released before the figures are read, so that they already show the pages this pass gave back.
  m->ReleaseFreeMemory();
  heapStats s{.gcs = ++gReclaims};
  size_t heap = 0, free = 0, unmapped = 0, live = 0;
  if (!m->GetNumericProperty("generic.current_allocated_bytes", &live) ||
      !m->GetNumericProperty("generic.heap_size", &heap) ||
      !m->GetNumericProperty("tcmalloc.pageheap_free_bytes", &free) ||
      !m->GetNumericProperty("tcmalloc.pageheap_unmapped_bytes", &unmapped)) {
    return base::Fail(base::Error::New("applog: the allocator gives no heap statistics"));
  }
  s.live = live;
  // The two figures do not overlap: with a 100 MiB heap, 10 free and 30 unmapped, idle is 40,
  // released 30 and inuse 60.
  s.idle = free + unmapped;
  s.released = unmapped;
  s.inuse = heap - s.idle;
  s.sys = heap;
  return s;
}

base::Result<std::string> heapProfile() {
  std::string profile;
  MallocExtension::instance()->GetHeapSample(&profile);
  if (profile.empty()) return base::Fail(base::Error::New("applog: the allocator gave no profile"));
  return profile;
}

#else

void startHeapSampling() {}

liveBytesFn liveBytesCounter() { return nullptr; }

allocationCounters countAllocations() { return {}; }

base::Result<heapStats> reclaimAndMeasure() { return base::Fail(ErrHeapNotAvailable()); }

base::Result<std::string> heapProfile() { return base::Fail(ErrHeapNotAvailable()); }

#endif

}  // namespace kuvo::applog::detail
