#pragma once

// The reply body of one relayed exchange while it is in transit: the tunnel's
// reader task appends pieces as they arrive and the caller reads them out.
// It has no bound on purpose: the protocol has no flow control, and the
// reader task must never wait on one slow stream, since it serves them all;
// the peer is the user's own engine, proven by the handshake.
//
// Thread contract: thread-safe; one writer (the reader task) and one reader.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

#include "base/context.h"
#include "base/error.h"

namespace kuvo::relay {

class BodyQueue : public std::enable_shared_from_this<BodyQueue> {
 public:
  // Always held by a shared_ptr: a waiting Read shares it with ctx's wake-up.
  // Appends bytes and wakes the reader; nothing once the queue has ended.
  void Write(std::string_view bytes);
  // Ends the queue with `failure` (null: a normal end), the first time only;
  // true when this call ended it. Runs the end hook after the lock is gone.
  bool Finish(base::Error failure);
  bool IsDone() const;
  // Waits for bytes or the end (or ctx's end, which fails with its error);
  // hands out buffered bytes first, then the failure, then 0 for the end.
  [[nodiscard]] base::Result<size_t> Read(const base::Context& ctx, std::span<char> buffer);
  // Called once when the queue ends; at once when it already has.
  void OnEnd(std::function<void()> hook);

 private:
  mutable std::mutex mu_;  // guards everything below
  std::condition_variable cv_;
  std::deque<std::string> pieces_;
  size_t offset_ = 0;  // bytes of pieces_.front() already handed out
  bool done_ = false;
  base::Error failure_;
  std::function<void()> onEnd_;
};

}  // namespace kuvo::relay
