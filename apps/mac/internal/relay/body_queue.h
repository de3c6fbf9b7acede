#pragma once

// The reply body of one relayed exchange while it is in transit: the tunnel's
// reader task appends pieces as they arrive and the caller reads them out.
// It holds at most a bound of bytes, as the direct route's reply buffer does
// (base/http_curl.h): a write that finds it full waits until the reader has
// taken half of it, or the queue has ended. The protocol has no flow control
// of its own, so the wait holds the tunnel's reader task and, through it, the
// socket: a slow reader of one large reply slows the whole tunnel, as it
// would slow its own connection, instead of keeping the rest in memory.
//
// Thread contract: thread-safe; one writer (the reader task) and one reader.

#include <algorithm>
#include <atomic>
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

// The bound of a reply body in transit, as the direct route's.
inline constexpr size_t kReplyBuffer = 256 << 10;

class BodyQueue : public std::enable_shared_from_this<BodyQueue> {
 public:
  // Always held by a shared_ptr: a waiting Read shares it with ctx's wake-up.
  explicit BodyQueue(size_t bound = kReplyBuffer) : bound_(std::max<size_t>(bound, 1)) {}
  // Appends bytes and wakes the reader, waiting for room as it goes while the
  // queue is full; nothing once the queue has ended (also while waiting).
  // `held`, when given, is true from the first wait for room until the write
  // returns: a write that finds room holds nobody up.
  void Write(std::string_view bytes, std::atomic<bool>* held = nullptr);
  // Bytes written and not yet read.
  size_t Buffered() const;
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
  const size_t bound_;
  std::deque<std::string> pieces_;
  size_t offset_ = 0;    // bytes of pieces_.front() already handed out
  size_t buffered_ = 0;  // bytes in pieces_ not yet handed out
  bool full_ = false;    // set at the bound, cleared when half of it is read
  bool done_ = false;
  base::Error failure_;
  std::function<void()> onEnd_;
};

}  // namespace kuvo::relay
