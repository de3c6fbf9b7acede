#pragma once

// The byte streams the updater moves: a readable, closable stream (the body of
// a download, a manifest, an archive on disk) and a reader at offsets (a
// downloaded delta read in place).
//
// A stream is a base::HttpBody, so a reply body passes through unchanged and
// other sources wear the same interface. Thread contract: one stream or reader
// is used by one thread at a time.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "base/error.h"
#include "base/files.h"
#include "base/http_body.h"

namespace orvo::update {

using Stream = base::HttpBody;

// A stream over bytes in memory; closing it drops nothing but the position.
std::unique_ptr<Stream> NewBytesStream(std::string bytes);
// A stream over an open file from its current position; closing closes it.
std::unique_ptr<Stream> NewFileStream(base::File file);

// Random access to a fixed run of bytes.
class ReaderAt {
 public:
  virtual ~ReaderAt() = default;
  // Reads up to buffer.size() bytes at offset; fewer only at the end (0 there).
  [[nodiscard]] virtual base::Result<size_t> ReadAt(std::span<char> buffer,
                                                    int64_t offset) const = 0;
};

// Reads an open file descriptor at offsets; the descriptor is borrowed and
// must stay open while the reader is used. path names it in errors.
class FileReaderAt final : public ReaderAt {
 public:
  FileReaderAt(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  base::Result<size_t> ReadAt(std::span<char> buffer, int64_t offset) const override;

 private:
  int fd_;
  std::string path_;
};

// A window [offset, offset + length) of another reader that reads as a file of
// its own; the other reader is borrowed.
class SectionReader final : public ReaderAt {
 public:
  SectionReader(const ReaderAt& source, int64_t offset, int64_t length)
      : source_(source), offset_(offset), length_(length) {}
  base::Result<size_t> ReadAt(std::span<char> buffer, int64_t offset) const override;

 private:
  const ReaderAt& source_;
  int64_t offset_;
  int64_t length_;
};

// Bytes in memory at offsets; the bytes are borrowed.
class BytesReaderAt final : public ReaderAt {
 public:
  explicit BytesReaderAt(std::string_view bytes) : bytes_(bytes) {}
  base::Result<size_t> ReadAt(std::span<char> buffer, int64_t offset) const override;

 private:
  std::string_view bytes_;
};

// Reads exactly buffer.size() bytes at offset; a short read is an error.
[[nodiscard]] base::Result<void> ReadFullAt(const ReaderAt& reader, std::span<char> buffer,
                                            int64_t offset);

}  // namespace orvo::update
