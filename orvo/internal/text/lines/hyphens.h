#pragma once

// The soft-hyphen state of one paragraph that contains U+00AD. A soft hyphen
// marks where a word may break; a line that ends at one shows a hyphen, every
// other soft hyphen becomes an invisible zero-width glyph. There is no
// dictionary and no automatic hyphenation.
//
// Thread contract: belongs to one paragraph layout under the System lock. Not
// for use outside orvo::text.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "orvo/internal/text/engine.h"
#include "orvo/internal/text/unicode/segmenter.h"

namespace orvo::text {

namespace detail {
class shapedStore;
}

class hyphens {
 public:
  hyphens(text::engine& e, Style style, std::vector<Span> spans);

  // Whether a line may break before rune pos; the opportunities are computed
  // from the runes of the first call (the whole paragraph).
  bool opportunity(std::span<const char32_t> runes, int64_t pos);
  // The glyphs of one hyphen in the style of the span at pos (shaped once per
  // span).
  const std::vector<Glyph>& at(int64_t pos);
  // The width of a line if the soft hyphen at pos showed a hyphen.
  float lineWidth(int64_t start, int64_t end, std::span<const shapedRun> runs,
                  std::span<const char32_t> runes, int64_t pos);
  // Copies of the hyphen glyphs for pos, moved right by x, with Cluster pos.
  std::vector<Glyph> glyphsAt(int64_t pos, bool rtl, float x);
  // The line with its soft hyphens turned into glyphs: a hyphen at the end
  // when hyphenate, an invisible glyph elsewhere. Rewritten lists are kept in
  // store.
  shapedLine place(const shapedLine& line, std::span<const char32_t> runes, bool hyphenate,
                   bool rtl, detail::shapedStore& store);

  text::engine& engine() const { return *e; }
  const Style& baseStyle() const { return style; }
  // The fonts of the hyphen glyphs made so far, for the layout to keep.
  const std::vector<std::shared_ptr<const Font>>& fonts() const { return fonts_; }

  uint64_t glyphsMoved = 0;  // glyphs place has written into rewritten runs

 private:
  text::engine* e;
  Style style;
  std::vector<Span> spans;
  std::map<int64_t, std::vector<Glyph>> glyphs;
  std::optional<std::vector<bool>> opps;
  segmenter seg;
  std::vector<std::shared_ptr<const Font>> fonts_;
};

namespace detail {
// Moves the glyphs of cluster pos (taken out of every list) to their visual
// place: before the first glyph further right, or at the end of the last list.
void inVisualOrder(std::vector<std::vector<Glyph>>& runs, int64_t pos);
}  // namespace detail

}  // namespace orvo::text
