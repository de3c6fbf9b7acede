#pragma once

// Shaping results live in scratch storage that an engine reuses from layout
// to layout, so that steady-state shaping allocates nothing for its glyph, run
// and line lists (but for a run's list of its own, which the layout takes
// instead of allocating one for its line). A list handed out by take() is a span that stays valid
// (and in place) until the next reset, however many more lists are taken; the System resets at the
// start of every layout, so whoever keeps shaped data past that copies it, or takes a run's list
// when it has one of its own.
//
// Thread contract: owned by one engine, used under the System lock.

#include <algorithm>
#include <cstddef>
#include <deque>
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
    std::vector<T>& block = roomFor(n);
    size_t at = block.size();
    block.resize(at + n);
    return std::span<T>(block.data() + at, n);
  }

  // n entries made by make(i) for i from 0 to n - 1, each constructed once,
  // valid until reset().
  template <class F>
  std::span<T> make(size_t n, F&& make) {
    if (n == 0) return {};
    std::vector<T>& block = roomFor(n);
    size_t at = block.size();
    for (size_t i = 0; i < n; i++) block.push_back(make(i));
    return std::span<T>(block.data() + at, n);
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
    taken_ = 0;
  }

  // Entries the pool holds storage for.
  size_t capacity() const { return capacity_; }
  // Entries taken since the last reset.
  size_t taken() const { return taken_; }

 private:
  static constexpr size_t kFirstBlock = 64;

  // A block with room for n more entries, which then never moves.
  std::vector<T>& roomFor(size_t n) {
    taken_ += n;
    for (; current_ < blocks_.size(); current_++) {
      std::vector<T>& block = blocks_[current_];
      if (block.capacity() - block.size() >= n) return block;
    }
    blocks_.emplace_back();
    blocks_.back().reserve(std::max({n, capacity_, kFirstBlock}));
    capacity_ += blocks_.back().capacity();
    return blocks_.back();
  }

  std::vector<std::vector<T>> blocks_;
  size_t current_ = 0;
  size_t capacity_ = 0;
  size_t taken_ = 0;
};

// The three scratch lists of an engine, and glyph lists of their own.
struct shapeScratch {
  static constexpr size_t kKeepGlyphs = 4096;

  scratchPool<Glyph> glyphs;
  scratchPool<shapedRun> runs;
  scratchPool<shapedLine> lines;
  // Lists that each hold one run's glyphs (shapedRun::list), valid until the
  // next reset unless the layout takes one for its line. Lines of a long
  // paragraph wrapped from kept glyphs are made here, so that each line's
  // glyphs are written once for the engine and then changed in place for
  // the layout, rather than written to the pool and copied out again.
  std::deque<std::vector<Glyph>> own;

  // Ends the life of everything taken so far. Glyph storage of more than
  // kKeepGlyphs entries is kept only while layouts need it: the first reset
  // after a layout that took no more than kKeepGlyphs frees it. A long
  // paragraph laid out again and again (a window resized, text streamed in)
  // then reuses its pages instead of faulting fresh ones in each time, and
  // memory still falls back once layouts are small.
  void resetScratch() {
    bool drop = glyphs.capacity() > kKeepGlyphs && glyphs.taken() <= kKeepGlyphs;
    glyphs.reset(drop);
    runs.reset(drop);
    lines.reset(drop);
    own.clear();
  }
};

}  // namespace orvo::text
