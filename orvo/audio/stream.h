#pragma once

// The byte streams sounds are decoded from: a reader that can also seek, the
// in-memory one over a span of bytes, and the end-of-input errors every
// decoder and reader of the package reports.
//
//   orvo::audio::MemReader r(bytes);   // bytes must outlive r
//
// Thread contract: a reader is used by one thread at a time.

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/error.h"

namespace orvo::audio {

// The end of a stream, where nothing more was expected or asked for.
BASE_DEFINE_ERROR(ErrEndOfInput, "EOF")
// A stream that ended in the middle of something it had promised.
BASE_DEFINE_ERROR(ErrUnexpectedEnd, "unexpected EOF")
// A read that neither returned data nor reported a failure, repeatedly.
BASE_DEFINE_ERROR(ErrNoProgress, "multiple Read calls return no data or error")

enum class Whence { Start, Current };

// What a read produced: n bytes (or samples) and, when it stopped early, why.
// A read may return data and an error together.
struct ReadResult {
  size_t n = 0;
  base::Error err;
};

class ReadSeeker {
 public:
  virtual ~ReadSeeker() = default;
  // Fills as much of dst as one call can; at the end, 0 bytes and ErrEndOfInput.
  virtual ReadResult Read(std::span<uint8_t> dst) = 0;
  // Moves and returns the new offset from the start.
  virtual base::Result<int64_t> Seek(int64_t offset, Whence whence) = 0;
  // Bytes a read is served from without touching the system: the whole
  // stream for memory, the buffer of a buffered reader, 0 otherwise.
  virtual size_t BufferedBytes() const { return 0; }
};

// Reads until dst is full; a stream that ends first gives the bytes read and
// ErrUnexpectedEnd (ErrEndOfInput when it gave none at all).
ReadResult ReadFull(ReadSeeker& r, std::span<uint8_t> dst);

class MemReader final : public ReadSeeker {
 public:
  explicit MemReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  ReadResult Read(std::span<uint8_t> dst) override;
  base::Result<int64_t> Seek(int64_t offset, Whence whence) override;
  size_t BufferedBytes() const override { return bytes_.size(); }

 private:
  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
};

// A 4,096-byte buffer in front of a reader that is not buffered itself.
// Seeking drops what is buffered.
class BufferedReader final : public ReadSeeker {
 public:
  static constexpr size_t kSize = 4096;
  explicit BufferedReader(ReadSeeker& r) : r_(r) {}
  ReadResult Read(std::span<uint8_t> dst) override;
  base::Result<int64_t> Seek(int64_t offset, Whence whence) override;
  size_t BufferedBytes() const override { return kSize; }

 private:
  ReadSeeker& r_;
  uint8_t buf_[kSize];
  size_t at_ = 0;
  size_t len_ = 0;
};

}  // namespace orvo::audio
