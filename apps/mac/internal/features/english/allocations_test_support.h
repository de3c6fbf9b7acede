#pragma once

// A count of the heap allocations the test binary makes, for tests that hold
// the work of a frame to a bound on long input: an allocation is a unit of
// work that no timer or machine load changes. The package's test binaries
// replace the global operator new with one that counts.
//
//   const uint64_t before = testing::Allocations();
//   frame();
//   EXPECT_LT(testing::Allocations() - before, bound);
//
// Thread contract: any thread; other threads' allocations count too.

#include <cstdint>

namespace kuvo::features::english::testing {

// Allocations made through operator new since the process started.
uint64_t Allocations();

}  // namespace kuvo::features::english::testing
