/*
 * Serves bytes from memory or from an open file in two ways: as closable streams that advance a
 * position, and as const readers that take an offset with each call. Both kinds report the end by
 * a count below the buffer size, not by an error. ReadFullAt sits on top of the offset readers and
 * turns such a short count into a failure.
 */
#include "orvo/internal/update/stream.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/os_error.h"

namespace orvo::update {
namespace {

class BytesStream final : public Stream {
 public:
  explicit BytesStream(std::string bytes) : bytes_(std::move(bytes)) {}

  base::Result<size_t> Read(std::span<char> buffer) override {
    if (closed_) return base::Fail(base::ErrHttpBodyClosed());
    // At the end n is 0, which is how a reader sees that the bytes are used up.
    size_t n = std::min(buffer.size(), bytes_.size() - pos_);
    std::memcpy(buffer.data(), bytes_.data() + pos_, n);
    pos_ += n;
    return n;
  }
  void Close() override { closed_ = true; }

 private:
  std::string bytes_;
  size_t pos_ = 0;
  bool closed_ = false;
};

class FileStream final : public Stream {
 public:
  explicit FileStream(base::File file) : file_(std::move(file)) {}

  base::Result<size_t> Read(std::span<char> buffer) override {
    // A negative descriptor gives the same error that BytesStream gives after Close.
    if (file_.fd() < 0) return base::Fail(base::ErrHttpBodyClosed());
    for (;;) {
      ssize_t n = ::read(file_.fd(), buffer.data(), buffer.size());
      if (n >= 0) return static_cast<size_t>(n);
      // EINTR means that a signal came before any byte was read, so the call is simply repeated.
      if (errno != EINTR) return base::Fail(base::NewOSError("read", file_.path(), errno));
    }
  }
  void Close() override { (void)file_.Close(); }  // A read-only close has nothing to lose.

 private:
  base::File file_;
};

}  // namespace

std::unique_ptr<Stream> NewBytesStream(std::string bytes) {
  return std::make_unique<BytesStream>(std::move(bytes));
}

std::unique_ptr<Stream> NewFileStream(base::File file) {
  return std::make_unique<FileStream>(std::move(file));
}

base::Result<size_t> FileReaderAt::ReadAt(std::span<char> buffer, int64_t offset) const {
  size_t done = 0;
  while (done < buffer.size()) {
    // One pread may return less than asked, so the loop asks for the rest: after 4 of 10 bytes it
    // wants 6 more at offset + 4.
    ssize_t n = ::pread(fd_, buffer.data() + done, buffer.size() - done,
                        offset + static_cast<int64_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return base::Fail(base::NewOSError("read", path_, errno));
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

base::Result<size_t> BytesReaderAt::ReadAt(std::span<char> buffer, int64_t offset) const {
  if (offset < 0) return base::Fail(base::Error::New("negative offset"));
  // This test also keeps the subtraction below from wrapping around.
  if (static_cast<uint64_t>(offset) >= bytes_.size()) return size_t{0};
  size_t n = std::min(buffer.size(), bytes_.size() - static_cast<size_t>(offset));
  std::memcpy(buffer.data(), bytes_.data() + offset, n);
  return n;
}

base::Result<size_t> SectionReader::ReadAt(std::span<char> buffer, int64_t offset) const {
  if (offset < 0) return base::Fail(base::Error::New("negative offset"));
  if (offset >= length_) return size_t{0};
  // Cut to the window: 8 bytes wanted at 7 in a window of 10 become 3, so bytes of the source past
  // the window are not returned.
  size_t n =
      static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(buffer.size()), length_ - offset));
  return source_.ReadAt(buffer.first(n), offset_ + offset);
}

base::Result<void> ReadFullAt(const ReaderAt& reader, std::span<char> buffer, int64_t offset) {
  base::Result<size_t> n = reader.ReadAt(buffer, offset);
  if (!n) return base::Fail(n.error());
  if (*n != buffer.size()) return base::Fail(base::Error::New("unexpected EOF"));
  return base::Ok();
}

}  // namespace orvo::update
