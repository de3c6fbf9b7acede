#pragma once

// Runs a check in a child process whose address space is capped, for code
// that must stay within a bound of memory on outside input: an allocation
// past the cap fails in the child, not in the test runner.
//
// Thread contract: call from the test's own thread while no other thread of
// the test holds a lock the check needs, since the child is forked.

#include <cstddef>
#include <functional>

namespace base::testing {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers reserve far more address space than any cap a test sets.
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif

// What WithinMemory answers besides the check's own code.
inline constexpr int kOutOfMemory = 255;  // an allocation failed
inline constexpr int kCapRefused = 254;   // the system would not set the cap

// The code check returns (0 when all held, by the test's own numbering) run
// in a child capped at capBytes of address space; kOutOfMemory or
// kCapRefused; or 128 plus the signal that ended the child.
[[nodiscard]] int WithinMemory(size_t capBytes, const std::function<int()>& check);

}  // namespace base::testing
