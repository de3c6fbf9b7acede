#pragma once

// Where a voice's frames come from, and the in-memory source behind every
// player made from a Sound, with its loop range.
//
// Thread contract: a source belongs to one voice and is used under the mixer
// lock.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace orvo::audio {

struct SourceRead {
  int64_t frames = 0;
  bool ended = false;  // the source has nothing more (it is not looping)
};

class Source {
 public:
  virtual ~Source() = default;
  virtual void close() = 0;
  // Fills dst with whole interleaved frames.
  virtual SourceRead read(std::span<float> dst) = 0;
  virtual void seek(int64_t frame) = 0;
  // A loop end of 0 or less means the end of the sound.
  virtual void setLoop(bool on, int64_t start, int64_t end) = 0;
};

class MemSource final : public Source {
 public:
  MemSource(std::shared_ptr<const std::vector<float>> samples, int channels)
      : samples_(std::move(samples)), channels_(channels) {}
  void close() override {}
  SourceRead read(std::span<float> dst) override;
  void seek(int64_t frame) override;
  void setLoop(bool on, int64_t start, int64_t end) override;

 private:
  std::shared_ptr<const std::vector<float>> samples_;
  int channels_;
  size_t pos_ = 0;  // in samples
  bool loop_ = false;
  int64_t start_ = 0;
  int64_t end_ = 0;
};

}  // namespace orvo::audio
