/*
 * Walks a buffer too large for the caches, so that each call pushes out what they held.
 */
#include "bench/support/cold_caches.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace bench {

void EmptyCaches() {
  static std::vector<char>* sweep = [] {
    // The 32 MiB floor also covers a system where sysconf reports 0 or -1 for a cache, so the
    // buffer is at least 64 MiB.
    const long largest =
        std::max({sysconf(_SC_LEVEL3_CACHE_SIZE), sysconf(_SC_LEVEL2_CACHE_SIZE), long{32} << 20});
    return new std::vector<char>(static_cast<size_t>(2 * largest));
  }();
  for (size_t i = 0; i < sweep->size(); i += 64) (*sweep)[i]++;
  benchmark::DoNotOptimize(sweep->data());
}

}  // namespace bench
