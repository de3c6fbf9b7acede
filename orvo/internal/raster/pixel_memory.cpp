/*
 * Hands out one zero-filled block per object and keeps in mapped_ which of munmap and std::free
 * must take it back. A block that was moved from, freed or never obtained has p_ null, n_ 0 and
 * mapped_ false.
 */
#include "orvo/internal/raster/pixel_memory.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <utility>

namespace orvo::raster::detail {
namespace {

// Blocks from this size on are mapped from the system.
constexpr size_t kMapFrom = size_t{1} << 20;

}  // namespace

PixelMemory::PixelMemory(size_t n) {
  if (n == 0) return;
  if (n >= kMapFrom) {
    void* p = mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p != MAP_FAILED) {
      p_ = static_cast<uint8_t*>(p);
      n_ = n;
      mapped_ = true;
      return;
    }
  }
  // Also reached when mmap fails; mapped_ stays false, so free() picks std::free.
  p_ = static_cast<uint8_t*>(std::calloc(n, 1));
  if (p_ != nullptr) n_ = n;
}

PixelMemory::PixelMemory(const PixelMemory& other) : PixelMemory(other.n_) {
  if (n_ != 0) std::memcpy(p_, other.p_, n_);
}

PixelMemory& PixelMemory::operator=(const PixelMemory& other) {
  // The copy is complete before the move assignment frees the old block.
  if (this != &other) *this = PixelMemory(other);
  return *this;
}

PixelMemory::PixelMemory(PixelMemory&& other) noexcept
    : p_(std::exchange(other.p_, nullptr)),
      n_(std::exchange(other.n_, 0)),
      mapped_(std::exchange(other.mapped_, false)) {}

PixelMemory& PixelMemory::operator=(PixelMemory&& other) noexcept {
  // Without this check free() would drop the block about to be taken.
  if (this == &other) return *this;
  free();
  p_ = std::exchange(other.p_, nullptr);
  n_ = std::exchange(other.n_, 0);
  mapped_ = std::exchange(other.mapped_, false);
  return *this;
}

void PixelMemory::free() {
  if (p_ == nullptr) return;
  if (mapped_) {
    // munmap needs the mapped length, so n_ is cleared only afterwards.
    munmap(p_, n_);
  } else {
    std::free(p_);
  }
  p_ = nullptr;
  n_ = 0;
  mapped_ = false;
}

}  // namespace orvo::raster::detail
