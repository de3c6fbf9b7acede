#pragma once

// Where things begin and end in a run of runes: grapheme clusters (caret
// stops, editing steps), line-break opportunities (soft-hyphen hyphenation,
// unbreakable words), words (double-click selection, word-wise caret moves)
// and whether a language tag changes shaping.
//
//   Boundaries b;
//   b.Reset(runes);                  // runes must outlive b's use of them
//   int64_t next = b.NextGrapheme(i);
//   auto [start, end] = b.WordAt(i);
//
// Graphemes and line breaks follow UAX #29 and UAX #14 (ICU); words come from
// the simple rune classes below, not from a segmenter.
// Thread contract: a Boundaries belongs to one owner; the free functions are
// pure.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "orvo/internal/text/unicode/segmenter.h"

namespace orvo::text {

class Boundaries {
 public:
  // Keeps runes (shared, not copied: call Reset again when they change) and
  // recomputes the grapheme boundaries.
  void Reset(std::span<const char32_t> runes);
  // Every grapheme boundary from 0 to the rune count, both included ([0] for
  // an empty text); nullopt before the first Reset.
  std::optional<std::vector<int64_t>> GraphemeOffsets() const;
  // The first boundary greater than pos, or the rune count.
  int64_t NextGrapheme(int64_t pos) const;
  // The last boundary less than pos, or 0.
  int64_t PrevGrapheme(int64_t pos) const;
  // The end of the next word at or after pos.
  int64_t NextWord(int64_t pos) const;
  // The start of the word before pos.
  int64_t PrevWord(int64_t pos) const;
  // The word-like stretch around pos (a run of word runes, or of other runes,
  // or one rune that stands alone); never crosses a line feed.
  std::pair<int64_t, int64_t> WordAt(int64_t pos) const;

 private:
  segmenter seg;
  std::span<const char32_t> runes;
  std::vector<int64_t> graphemes;
  bool reset_ = false;
};

// A letter, a decimal digit or U+005F LOW LINE.
bool IsWordRune(char32_t r);
// A rune that forms a word by itself: U+30FC, U+FF70, or a word rune of Han,
// Hiragana or Katakana.
bool StandsAlone(char32_t r);
// Whether a word boundary lies between the adjacent runes a and b.
bool WordBoundary(char32_t a, char32_t b);

// The line-break flags of runes (entry i: a line may break before rune i; n +
// 1 entries, entry n true for a non-empty text), reusing dst's storage.
std::vector<bool> lineBreaks(segmenter& seg, std::vector<bool> dst,
                             std::span<const char32_t> runes);

// Whether the language of the tag is written with Han characters.
bool writesHan(std::string_view lang);
// Whether the tag can change the shaping of these runes.
bool languageShapes(std::span<const char32_t> runes, std::string_view lang);

}  // namespace orvo::text
