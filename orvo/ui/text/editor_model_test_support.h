#pragma once

// A plain model of editor text for property tests of the buffers: a list of
// runes, each with its own bytes (an invalid byte is its own rune U+FFFD), and
// offsets computed from that list alone; ICU checks the UTF-16 counts.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace orvo::ui::editortest {

struct modelText {
  std::vector<char32_t> runes;
  std::vector<std::string> bytes;

  int n() const { return static_cast<int>(runes.size()); }
  std::string utf8() const;
  // The bytes of runes [a, b), bounds clamped and ordered.
  std::string slice(int a, int b) const;
  // The same runes with each invalid byte written as U+FFFD.
  std::string valid(int a, int b) const;
  int byteOf(int r) const;
  // UTF-16 units before rune r, counted from the runes.
  int unitsBefore(int r) const;
  int units() const { return unitsBefore(n()); }
  // The rune holding UTF-16 unit u, clamped.
  int runeAtUnit(int u) const;
  int feedsBefore(int r) const;
  int lines() const { return feedsBefore(n()) + 1; }
  // Rune offset where line p starts (n past the last).
  int lineStart(int p) const;
  void replace(int a, int b, const modelText& with);
};

// ICU's UTF-16 length of the valid form of runes [0, r).
int icuUnits(const modelText& text, int r);

// A random text of up to maxRunes runes: ASCII letters and spaces, line
// feeds, two- and three-byte letters, astral emoji and invalid bytes.
modelText randomText(std::mt19937& rng, int maxRunes);

}  // namespace orvo::ui::editortest
