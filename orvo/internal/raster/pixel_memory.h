#pragma once

// Zeroed memory for pixels. Large blocks (frame buffers) are anonymous private
// mappings, so that releasing a window's frame returns its memory to the
// system at once; small ones and failed mappings use the heap. When even the
// heap has nothing, the memory is empty and callers draw nothing. Copying
// duplicates the bytes. One owner; not thread-safe.

#include <cstddef>
#include <cstdint>

namespace orvo::raster::detail {

class PixelMemory {
 public:
  PixelMemory() = default;
  // n zeroed bytes; empty when no memory could be had.
  explicit PixelMemory(size_t n);
  ~PixelMemory() { free(); }
  PixelMemory(const PixelMemory& other);
  PixelMemory& operator=(const PixelMemory& other);
  PixelMemory(PixelMemory&& other) noexcept;
  PixelMemory& operator=(PixelMemory&& other) noexcept;

  uint8_t* data() const { return p_; }
  size_t size() const { return n_; }
  bool mapped() const { return mapped_; }
  // Returns the memory; the block becomes empty.
  void free();

 private:
  uint8_t* p_ = nullptr;
  size_t n_ = 0;
  bool mapped_ = false;
};

}  // namespace orvo::raster::detail
