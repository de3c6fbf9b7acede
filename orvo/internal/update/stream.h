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

// Reads a whole file descriptor's bytes at offsets; the file is borrowed and
// must outlive the reader.
class FileReaderAt final : public ReaderAt {
 public:
  explicit FileReaderAt(const base::File& file) : file_(file) {}
  base::Result<size_t> ReadAt(std::span<char> buffer, int64_t offset) const override;

 private:
  const base::File& file_;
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
