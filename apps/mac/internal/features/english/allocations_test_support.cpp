/*
 * Replaces the binary's global operator new with one that counts calls and takes memory from
 * malloc, with deletes that free it to match.
 */
#include "apps/mac/internal/features/english/allocations_test_support.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<uint64_t> allocations{0};

}  // namespace

void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  // malloc(0) may return null, which would look like exhaustion, so one byte is requested.
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace kuvo::features::english::testing {

uint64_t Allocations() { return allocations.load(std::memory_order_relaxed); }

}  // namespace kuvo::features::english::testing
