#pragma once

// A count of the heap allocations a binary makes, for a benchmark that reports
// allocations per frame and for a test that holds a frame's work to a bound on
// long input: an allocation is a unit of work no timer or machine load changes.
// The binary's operator new is replaced with one that counts, so the count is
// only in binaries that link base_testing_allocations (never base_testing,
// which every test binary links).
//
//   const int64_t before = base::testing::Allocations();
//   frame();
//   EXPECT_LT(base::testing::Allocations() - before, bound);
//
// Thread contract: any thread; other threads' allocations count too.

#include <cstdint>

namespace base::testing {

// Allocations made through operator new since the process started.
int64_t Allocations();

}  // namespace base::testing
