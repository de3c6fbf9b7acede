#pragma once

// Binary patches: how a delta update turns an old file into a changed one.
// A patch block holds three varints (count, ctrlLen, diffLen) and three raw
// DEFLATE streams: control records (add, copy, seek), diff bytes added to the
// old file's bytes, and extra bytes copied as they are. Old bytes outside the
// old file read as zero. Exactly newSize bytes come out or the patch fails.
//
// Thread contract: pure functions over their arguments.

#include <cstdint>
#include <string_view>

#include "base/error.h"
#include "orvo/internal/update/stream.h"

namespace orvo::update {

BASE_DEFINE_ERROR(ErrDamagedPatch, "damaged patch");
BASE_DEFINE_ERROR(ErrTooLong, "too long");

// Where patched and inflated bytes go.
class Writer {
 public:
  virtual ~Writer() = default;
  [[nodiscard]] virtual base::Result<void> Write(std::string_view bytes) = 0;
};

// Passes writes on while they fit a byte budget; a write longer than what is
// left is refused whole with ErrTooLong and nothing of it is written.
class LimitWriter final : public Writer {
 public:
  LimitWriter(Writer& out, int64_t budget) : out_(out), left_(budget) {}
  base::Result<void> Write(std::string_view bytes) override;
  int64_t left() const { return left_; }

 private:
  Writer& out_;
  int64_t left_;
};

// Applies the patch held in patch[0, patchSize) to old[0, oldSize), writing
// newSize bytes to out. ErrDamagedPatch for a damaged header or stream; errors
// of reading old and of writing are returned unchanged.
[[nodiscard]] base::Result<void> Patch(Writer& out, int64_t newSize, const ReaderAt& old,
                                       int64_t oldSize, const ReaderAt& patch, int64_t patchSize);

// The LEB128 varint at bytes[pos], advancing pos; nullopt when it is cut
// short or overflows 64 bits.
std::optional<uint64_t> ReadUvarint(std::string_view bytes, size_t& pos);

}  // namespace orvo::update
