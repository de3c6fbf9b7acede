/*
 * Delivers bytes from memory or through a small buffer, where one Read may return less than was
 * asked. ReadFull hides that by looping over any ReadSeeker until the destination is full or the
 * reader fails.
 */
#include "orvo/audio/stream.h"

#include <algorithm>
#include <cstring>

namespace orvo::audio {

ReadResult ReadFull(ReadSeeker& r, std::span<uint8_t> dst) {
  size_t got = 0;
  int idle = 0;
  while (got < dst.size()) {
    ReadResult res = r.Read(dst.subspan(got));
    got += res.n;
    if (res.err) {
      if (!base::Is(res.err, ErrEndOfInput())) return {got, res.err};
      return {got, got == 0 ? ErrEndOfInput() : ErrUnexpectedEnd()};
    }
    // Empty reads count only when consecutive, so a slow reader that still delivers a byte now and
    // then is not given up.
    idle = res.n == 0 ? idle + 1 : 0;
    if (idle >= 100) return {got, ErrNoProgress()};
  }
  return {got, {}};
}

ReadResult MemReader::Read(std::span<uint8_t> dst) {
  if (dst.empty()) return {};
  if (pos_ >= bytes_.size()) return {0, ErrEndOfInput()};
  size_t n = std::min(dst.size(), bytes_.size() - pos_);
  std::memcpy(dst.data(), bytes_.data() + pos_, n);
  pos_ += n;
  return {n, {}};
}

base::Result<int64_t> MemReader::Seek(int64_t offset, Whence whence) {
  int64_t at = whence == Whence::Start ? offset : static_cast<int64_t>(pos_) + offset;
  if (at < 0) return base::Fail(base::Error::New("audio: seek to a negative position"));
  // A position past the end is accepted; the next Read then reports the end of input.
  pos_ = static_cast<size_t>(at);
  return at;
}

ReadResult BufferedReader::Read(std::span<uint8_t> dst) {
  if (dst.empty()) return {};
  if (at_ == len_) {
    // With the buffer empty, a request at least as large as buf_ gains nothing from an extra copy.
    if (dst.size() >= kSize) return r_.Read(dst);
    ReadResult res = r_.Read(buf_);
    at_ = 0;
    len_ = res.n;
    if (len_ == 0) return {0, res.err ? res.err : base::Error{}};
  }
  size_t n = std::min(dst.size(), len_ - at_);
  std::memcpy(dst.data(), buf_ + at_, n);
  at_ += n;
  return {n, {}};
}

base::Result<int64_t> BufferedReader::Seek(int64_t offset, Whence whence) {
  // The underlying reader is ahead by what is still buffered.
  if (whence == Whence::Current) offset -= static_cast<int64_t>(len_ - at_);
  at_ = len_ = 0;
  return r_.Seek(offset, whence);
}

}  // namespace orvo::audio
