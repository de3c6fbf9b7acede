/*
 * Serves interleaved frames from a shared sample vector through one position, which read advances
 * and seek moves, and wraps inside the range that setLoop stored.
 */
#include "orvo/audio/source.h"

#include <algorithm>

namespace orvo::audio {

SourceRead MemSource::read(std::span<float> dst) {
  const std::vector<float>& s = *samples_;
  size_t room = dst.size() - dst.size() % channels_;
  size_t copied = 0;
  while (copied < room) {
    size_t limit = s.size();
    if (loop_ && end_ > 0) limit = std::min(static_cast<size_t>(end_) * channels_, s.size());
    if (pos_ >= limit) {
      if (!loop_ || s.empty()) return {static_cast<int64_t>(copied) / channels_, true};
      size_t start = static_cast<size_t>(start_) * channels_;
      // A start at or past the limit falls back to 0; otherwise pos_ would stay out of range and
      // this loop would never finish.
      pos_ = start >= limit ? 0 : start;
    }
    size_t n = std::min(limit - pos_, room - copied);
    n -= n % channels_;
    // Less than one whole frame is left before the limit.
    if (n == 0) break;
    std::copy_n(s.begin() + static_cast<ptrdiff_t>(pos_), n, dst.begin() + copied);
    pos_ += n;
    copied += n;
  }
  return {static_cast<int64_t>(copied) / channels_, false};
}

void MemSource::seek(int64_t frame) {
  pos_ = std::min(static_cast<size_t>(std::max<int64_t>(frame, 0)) * channels_, samples_->size());
}

void MemSource::setLoop(bool on, int64_t start, int64_t end) {
  loop_ = on;
  start_ = start;
  end_ = end;
}

}  // namespace orvo::audio
