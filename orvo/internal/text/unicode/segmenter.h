#pragma once

// The Unicode text segmenter over an array of runes: UAX #29 extended
// grapheme clusters and UAX #14 line-break opportunities, from ICU. It keeps
// its break iterators and UTF-16 buffers from text to text, so repeated use on
// texts of similar length allocates nothing new.
//
// Thread contract: one owner at a time.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace orvo::text {

class segmenter {
 public:
  segmenter();
  ~segmenter();
  segmenter(segmenter&&) noexcept;
  segmenter& operator=(segmenter&&) noexcept;

  // Appends to out the rune offset where each grapheme cluster of runes
  // starts (nothing for an empty text).
  void graphemeStarts(std::span<const char32_t> runes, std::vector<int64_t>& out);
  // The rune offset at the end of every line segment of runes (a line may
  // break before it), ascending; valid until the next call.
  const std::vector<int64_t>& lineEnds(std::span<const char32_t> runes);

 private:
  struct State;
  std::unique_ptr<State> s_;
};

}  // namespace orvo::text
