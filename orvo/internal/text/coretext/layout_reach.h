#pragma once

// Whether a font's own layout tables could change anything in a run made
// only of given glyphs: the proof behind the Core Text engine's plain
// advances (core_text_plain.cpp). Shaping leaves such a run as one glyph per
// rune at its nominal advance exactly when no lookup of a feature in play in
// GSUB or GPOS, and no pair of a kern table, can match a sequence of those
// glyphs. A lookup matches only where every glyph it reads (before, input and
// after) is in the run, so a rule that needs a glyph outside the set (a mark
// after 'i', a ligature of 'f' and a dotless glyph) can never act there.
//
// The answers err one way: whatever these readers do not follow (an unknown
// lookup type or format, a class-based pair, feature variations, an Apple
// kern table) or cannot read (a short or looping table) counts as "may act".
//
// Thread contract: pure functions over the bytes given.

#include <bitset>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "orvo/internal/text/engine_types.h"

namespace orvo::text::coretext {

// The four-byte tag of a table, script or feature as a font stores it.
constexpr uint32_t tagOf(std::string_view s) {
  uint32_t t = 0;
  for (char c : s) t = (t << 8) | static_cast<uint8_t>(c);
  return t;
}

// A set of glyph ids.
class glyphSet {
 public:
  void add(uint16_t glyph);
  bool has(uint32_t glyph) const { return glyph < bits_.size() && bits_[glyph]; }
  // The glyphs in the order first added, each once.
  std::span<const uint16_t> glyphs() const { return list_; }

 private:
  std::bitset<65536> bits_;
  std::vector<uint16_t> list_;
};

// The features shaping applies to a horizontal run: every feature a font
// names but those that stay off unless asked for (small capitals, stylistic
// sets, discretionary ligatures, figures...), changed by a style's settings
// ("dlig" turns one on; "liga=0" turns one of the few off that shaping lets
// go: kern, liga, clig, calt, dlig, hlig). Later settings win.
class featurePlay {
 public:
  explicit featurePlay(std::span<const feature> settings);
  bool inPlay(uint32_t tag) const;

 private:
  std::vector<std::pair<uint32_t, bool>> settings_;
};

enum class layoutTable : uint8_t { GSUB, GPOS };

// Whether some lookup of a feature in play, under any language of a script
// that shaping may pick for printable ASCII (latn, DFLT, dflt), could match a
// sequence of glyphs all from set. An empty
// table (the font has none): false.
bool layoutMayAct(std::span<const uint8_t> table, layoutTable which, const featurePlay& play,
                  const glyphSet& set);

// Whether a 'kern' table holds a non-zero pair of two glyphs from set. An
// empty table: false.
bool kernMayAct(std::span<const uint8_t> table, const glyphSet& set);

}  // namespace orvo::text::coretext
