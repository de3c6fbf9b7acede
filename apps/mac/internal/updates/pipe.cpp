/*
 * Passes bytes from a blocked writer straight to a reader: Write leaves a view of its caller's
 * bytes in pending_, and Read copies from it and wakes the writer when nothing is left. Both ends
 * wait on one condition variable, so each wait tests its own condition again.
 */
#include "apps/mac/internal/updates/pipe.h"

#include <cstring>

namespace kuvo::updates {

base::Result<void> Pipe::Write(std::string_view bytes) {
  std::unique_lock lock(mu_);
  if (read_closed_) return base::Fail(read_err_);
  if (write_closed_) return base::Fail(base::Error::New("io: read/write on closed pipe"));
  pending_ = bytes;
  changed_.notify_all();
  changed_.wait(lock, [&] { return pending_.empty() || read_closed_; });
  // The reader left with bytes untaken. The view is dropped because its bytes belong to the caller
  // and may go once this returns.
  if (!pending_.empty()) {
    pending_ = {};
    return base::Fail(read_err_);
  }
  return base::Ok();
}

void Pipe::CloseWrite(base::Error err) {
  std::lock_guard lock(mu_);
  if (write_closed_) return;
  write_closed_ = true;
  write_err_ = std::move(err);
  changed_.notify_all();
}

base::Result<size_t> Pipe::Read(std::span<char> buffer) {
  std::unique_lock lock(mu_);
  changed_.wait(lock, [&] { return !pending_.empty() || write_closed_ || read_closed_; });
  if (read_closed_) return base::Fail(base::Error::New("io: read/write on closed pipe"));
  if (pending_.empty()) {
    if (write_err_) return base::Fail(write_err_);
    return size_t{0};
  }
  size_t n = std::min(buffer.size(), pending_.size());
  std::memcpy(buffer.data(), pending_.data(), n);
  pending_.remove_prefix(n);
  if (pending_.empty()) changed_.notify_all();
  return n;
}

void Pipe::CloseRead(base::Error err) {
  std::lock_guard lock(mu_);
  if (read_closed_) return;
  read_closed_ = true;
  // A null err is replaced, so that a failing Write has a real error to return.
  read_err_ = err ? std::move(err) : base::Error::New("io: read/write on closed pipe");
  changed_.notify_all();
}

}  // namespace kuvo::updates
