#pragma once

// Raw DEFLATE streams (no zlib or gzip framing) read in place from a section
// of a larger file, as the delta format stores them. Package-private.
//
// Thread contract: one Inflater belongs to one thread at a time.

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "base/error.h"
#include "orvo/internal/update/stream.h"

namespace orvo::update {

// The compressed stream is damaged (zlib refused it).
BASE_DEFINE_ERROR(ErrCorruptDeflate, "flate: corrupt input");
// The section ended before the compressed stream did.
BASE_DEFINE_ERROR(ErrUnexpectedEOF, "unexpected EOF");

class Inflater {
 public:
  // Inflates the bytes of source in [offset, offset + length); source is
  // borrowed and must outlive the inflater.
  Inflater(const ReaderAt& source, int64_t offset, int64_t length);
  ~Inflater();
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  // Up to buffer.size() inflated bytes; 0 once the stream has ended. Bytes of
  // the section after the stream's end are never read.
  [[nodiscard]] base::Result<size_t> Read(std::span<char> buffer);
  // Fills all of buffer; ErrUnexpectedEOF when the stream ends first.
  [[nodiscard]] base::Result<void> ReadFull(std::span<char> buffer);
  // One byte; ErrUnexpectedEOF at the end.
  [[nodiscard]] base::Result<uint8_t> ReadByte();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Raw DEFLATE of bytes (for writers of deltas in tests and tools).
std::string Deflate(std::string_view bytes);

}  // namespace orvo::update
