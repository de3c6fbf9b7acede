/*
 * Answers caret and word queries over a borrowed span of runes. Reset computes the grapheme
 * boundaries once, and the grapheme queries binary-search that sorted list. The word queries keep
 * no table: they scan the runes outward from the position on each call, so they read the caller's
 * storage every time.
 */
#include "orvo/internal/text/unicode/boundaries.h"

#include <algorithm>

namespace orvo::text {

void Boundaries::Reset(std::span<const char32_t> text) {
  runes = text;
  graphemes.clear();
  seg.graphemeStarts(runes, graphemes);
  graphemes.push_back(static_cast<int64_t>(runes.size()));
  reset_ = true;
}

std::optional<std::vector<int64_t>> Boundaries::GraphemeOffsets() const {
  if (!reset_) return std::nullopt;
  return graphemes;
}

int64_t Boundaries::NextGrapheme(int64_t pos) const {
  auto it = std::upper_bound(graphemes.begin(), graphemes.end(), pos);
  return it == graphemes.end() ? static_cast<int64_t>(runes.size()) : *it;
}

int64_t Boundaries::PrevGrapheme(int64_t pos) const {
  auto it = std::lower_bound(graphemes.begin(), graphemes.end(), pos);
  return it == graphemes.begin() ? 0 : *(it - 1);
}

int64_t Boundaries::NextWord(int64_t pos) const {
  auto n = static_cast<int64_t>(runes.size());
  // A position at or past the end comes back unchanged, not clamped: 99 in a text of 20 runes
  // gives 99.
  if (pos >= n) return pos;
  int64_t i = std::max<int64_t>(pos, 0);
  while (i < n && !IsWordRune(runes[i])) i++;
  if (i >= n) return i;
  // Steps past the word's first rune before testing, since the boundary in front of it would end
  // the scan at once.
  for (i++; i < n; i++) {
    if (WordBoundary(runes[i - 1], runes[i])) break;
  }
  return i;
}

int64_t Boundaries::PrevWord(int64_t pos) const {
  int64_t i = std::clamp<int64_t>(pos, 0, static_cast<int64_t>(runes.size()));
  while (i > 0 && !IsWordRune(runes[i - 1])) i--;
  if (i == 0) return 0;
  for (i--; i > 0; i--) {
    if (WordBoundary(runes[i - 1], runes[i])) break;
  }
  return i;
}

std::pair<int64_t, int64_t> Boundaries::WordAt(int64_t pos) const {
  auto n = static_cast<int64_t>(runes.size());
  if (n == 0) return {0, 0};
  int64_t i = std::clamp<int64_t>(pos, 0, n - 1);
  int64_t s = i;
  while (s > 0 && runes[s - 1] != '\n' && !WordBoundary(runes[s - 1], runes[s])) s--;
  // On a line feed the answer is the stretch before it: position 4 of "ab  \ncd" gives {2, 4}, and
  // position 2 of "ab\ncd" the empty {2, 2}.
  if (runes[i] == '\n') return {s, i};
  int64_t e = i + 1;
  while (e < n && runes[e] != '\n' && !WordBoundary(runes[e - 1], runes[e])) e++;
  return {s, e};
}

std::vector<bool> lineBreaks(segmenter& seg, std::vector<bool> dst,
                             std::span<const char32_t> runes) {
  // Overwrites whatever a reused vector held, so no flag of an earlier text survives.
  dst.assign(runes.size() + 1, false);
  for (int64_t k : seg.lineEnds(runes)) dst[static_cast<size_t>(k)] = true;
  return dst;
}

}  // namespace orvo::text
