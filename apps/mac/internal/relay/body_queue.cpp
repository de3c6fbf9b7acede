#include "apps/mac/internal/relay/body_queue.h"

#include <algorithm>
#include <cstring>

namespace kuvo::relay {

void BodyQueue::Write(std::string_view bytes, std::atomic<bool>* held) {
  bool waited = false;
  while (!bytes.empty()) {
    {
      std::unique_lock lock(mu_);
      if (full_ && !done_ && held != nullptr && !waited) {
        waited = true;
        *held = true;
      }
      // Room again once the reader has taken half: a writer woken for every
      // small read would append a few bytes at a time.
      cv_.wait(lock, [&] { return done_ || !full_; });
      if (done_) break;
      const size_t n = std::min(bytes.size(), bound_ - buffered_);
      pieces_.emplace_back(bytes.substr(0, n));
      buffered_ += n;
      bytes.remove_prefix(n);
      full_ = buffered_ == bound_;
    }
    cv_.notify_all();
  }
  if (waited) *held = false;
}

size_t BodyQueue::Buffered() const {
  std::lock_guard lock(mu_);
  return buffered_;
}

bool BodyQueue::Finish(base::Error failure) {
  std::function<void()> hook;
  {
    std::lock_guard lock(mu_);
    if (done_) return false;
    done_ = true;
    failure_ = std::move(failure);
    hook = std::move(onEnd_);
  }
  cv_.notify_all();
  if (hook) hook();
  return true;
}

bool BodyQueue::IsDone() const {
  std::lock_guard lock(mu_);
  return done_;
}

void BodyQueue::OnEnd(std::function<void()> hook) {
  {
    std::lock_guard lock(mu_);
    if (!done_) {
      onEnd_ = std::move(hook);
      return;
    }
  }
  hook();
}

base::Result<size_t> BodyQueue::Read(const base::Context& ctx, std::span<char> buffer) {
  if (buffer.empty()) return 0;
  std::function<bool()> unregister = ctx.AfterDone([self = shared_from_this()] {
    std::lock_guard lock(self->mu_);
    self->cv_.notify_all();
  });
  std::unique_lock lock(mu_);
  cv_.wait(lock, [&] { return !pieces_.empty() || done_ || ctx.Done(); });
  size_t copied = 0;
  while (copied < buffer.size() && !pieces_.empty()) {
    const std::string& front = pieces_.front();
    const size_t n = std::min(buffer.size() - copied, front.size() - offset_);
    std::memcpy(buffer.data() + copied, front.data() + offset_, n);
    copied += n;
    offset_ += n;
    buffered_ -= n;
    if (offset_ == front.size()) {
      pieces_.pop_front();
      offset_ = 0;
    }
  }
  const bool roomAgain = full_ && buffered_ <= bound_ / 2;
  if (roomAgain) full_ = false;
  const bool ended = done_;
  const base::Error failure = failure_;
  lock.unlock();
  if (roomAgain) cv_.notify_all();
  unregister();
  if (copied > 0) return copied;
  if (ended) {
    if (failure) return base::Fail(failure);
    return 0;
  }
  return base::Fail(ctx.Err());
}

}  // namespace kuvo::relay
