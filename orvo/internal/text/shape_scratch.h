#pragma once

// Shaping results live in scratch storage that an engine reuses from layout
// to layout, so that steady-state shaping allocates nothing for its glyph, run
// and line lists. A list handed out by take() is a span that stays valid (and
// in place) until the next reset, however many more lists are taken; the
// System resets at the start of every layout, so whoever keeps shaped data
// past that copies it.
//
// Thread contract: owned by one engine, used under the System lock.

#include <algorithm>
#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "orvo/internal/text/engine_types.h"

namespace orvo::text {

// Contiguous lists of T carved out of blocks that never move.
template <class T>
class scratchPool {
 public:
  // n value-initialised entries, valid until reset().
  std::span<T> take(size_t n) {
    if (n == 0) return {};
    for (; current_ < blocks_.size(); current_++) {
      std::vector<T>& block = blocks_[current_];
      if (block.capacity() - block.size() >= n) return extend(block, n);
    }
    blocks_.emplace_back();
    blocks_.back().reserve(std::max({n, capacity_, kFirstBlock}));
    capacity_ += blocks_.back().capacity();
    return extend(blocks_.back(), n);
  }

  // A copy of list with room for extra more entries after it (value-initialised).
  std::span<T> copy(std::span<const T> list, size_t extra = 0) {
    std::span<T> out = take(list.size() + extra);
    std::copy(list.begin(), list.end(), out.begin());
    return out;
  }

  // Empties every block; with drop, frees them too.
  void reset(bool drop) {
    if (drop) {
      blocks_.clear();
      capacity_ = 0;
    }
    for (std::vector<T>& block : blocks_) block.clear();
    current_ = 0;
  }

  // Entries the pool holds storage for.
  size_t capacity() const { return capacity_; }

 private:
  static constexpr size_t kFirstBlock = 64;

  static std::span<T> extend(std::vector<T>& block, size_t n) {
    size_t at = block.size();
    block.resize(at + n);
    return std::span<T>(block.data() + at, n);
  }

  std::vector<std::vector<T>> blocks_;
  size_t current_ = 0;
  size_t capacity_ = 0;
};

// The three scratch lists of an engine.
struct shapeScratch {
  static constexpr size_t kKeepGlyphs = 4096;

  scratchPool<Glyph> glyphs;
  scratchPool<shapedRun> runs;
  scratchPool<shapedLine> lines;

  // Ends the life of everything taken so far. Glyph storage of more than
  // kKeepGlyphs entries is freed rather than kept for the next layout.
  void resetScratch() {
    bool drop = glyphs.capacity() > kKeepGlyphs;
    glyphs.reset(drop);
    runs.reset(drop);
    lines.reset(drop);
  }
};

}  // namespace orvo::text
