#pragma once

// Runs a piece of a test on a thread with the stack a secondary thread gets
// on macOS (512 KiB; four times that under the sanitizers, which enlarge
// every frame), for readers of outside input that must not recurse once per
// byte: a deep document or a long line read there overflows no stack.
//
// Thread contract: call from any thread; work runs on the new thread, which
// is joined before this returns.

#include <cstddef>
#include <functional>

namespace base::testing {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr size_t kSmallStack = 4 * 512 * 1024;
#else
inline constexpr size_t kSmallStack = 512 * 1024;
#endif

// Runs work on a thread of kSmallStack bytes and waits for it; a thread
// that cannot be made stops the test binary with the reason.
void OnSmallStack(const std::function<void()>& work);

}  // namespace base::testing
