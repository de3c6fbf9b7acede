#pragma once

// Go starts background work: the closure runs on a pool thread, soon, and the
// caller moves on. The pool grows whenever no idle thread is free, so a closure
// that blocks (on a network call, a queue, a context) never holds up another;
// threads left idle are reused and end after a while without work.
//
//   base::Go([ctx, url] { fetch(ctx, url); });  // owns or copies what it uses
//
// GoThread is for a long loop that would pin a pool thread anyway: it gets a
// thread of its own, named for debuggers and `top`.
//
// Thread contract: both are thread-safe and may be called at any time,
// including while the process exits (their threads are detached and the pool is
// never destroyed). Nothing is joined: a closure that must finish before
// something else happens signals it itself. A closure must not throw.

#include <functional>
#include <string>

namespace base {

// Runs fn on a pool thread.
void Go(std::function<void()> fn);

// Runs fn on a new detached thread called `name` (at most 15 bytes are kept).
void GoThread(std::string name, std::function<void()> fn);

// A snapshot of the pool, for diagnostics and tests.
struct GoPoolStats {
  int threads = 0;  // pool threads alive, running or idle
  int idle = 0;     // of those, waiting for work
};
GoPoolStats GoStats();

}  // namespace base
