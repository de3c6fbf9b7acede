#pragma once

// Paragraph layout: one Params becomes a Layout. The text is split into
// paragraphs at line feeds; each paragraph gets its direction, is broken into
// shaped lines (line_break.h, with balance, pretty lines and the ellipsis of
// pretty.h and ellipsis.h when asked), and every shaped line becomes a Line of
// positioned glyphs with its metrics; finally the lines are placed in the box
// by alignment, indent and justification.
//
// Thread contract: runs with the System lock held. Not for use outside
// orvo::text.

#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "orvo/internal/text/engine_types.h"
#include "orvo/internal/text/layout.h"
#include "orvo/internal/text/params.h"

namespace orvo::text::detail {

struct SystemData;

// Storage for shaped runs and glyph lists that the layout rewrites (hyphens,
// the ellipsis): lists kept here stay in place until the layout ends.
class shapedStore {
 public:
  std::span<Glyph> keep(std::vector<Glyph> glyphs);
  std::span<shapedRun> keep(std::vector<shapedRun> runs);

 private:
  std::deque<std::vector<Glyph>> glyphs_;
  std::deque<std::vector<shapedRun>> runs_;
};

// Lays p out (counting it in LayoutsMade).
std::shared_ptr<Layout> layout(SystemData& d, const Params& p);
// The Width layout(d, p) would give. A request that lays out one line (one
// paragraph, no wrap width, no soft hyphen, no span padding) is shaped and
// its advances added up as the line's glyphs are, float for float, without
// a Layout; any other is laid out.
float naturalWidth(SystemData& d, const Params& p);
// naturalWidth of text in one run over base with span applied (its End
// ignored), as if asked with the Params that say so, without one made.
float runWidth(SystemData& d, const Style& base, const Span& span, std::string_view text);

// The tab interval of a style, in layout units.
float tabStop(SystemData& d, const Style& style);

// The index of the first span whose End is above i (span ends ascend), or the
// span count.
int64_t spanIndex(std::span<const Span> spans, int64_t i);
// The span at rune i when it changes line metrics (an inline object or a
// baseline shift), else null.
const Span* spanAt(std::span<const Span> spans, int64_t i);
// The spans over [from, to), rebased to from: each span starts where the
// previous one ended (ends never go back), spans wholly outside are dropped
// and the rest are cut to the range.
std::vector<Span> cutSpans(std::span<const Span> spans, int64_t from, int64_t to);
// cutSpans over ranges that never go back, as a text's paragraphs come: each
// cut starts at the span where the one before left off, so that the
// paragraphs read the spans about once between them, not all of them each.
class spanCutter {
 public:
  explicit spanCutter(std::span<const Span> spans) : spans_(spans) {}
  // cutSpans(spans, from, to), from and to no less than the last cut's.
  std::vector<Span> cut(int64_t from, int64_t to);

  uint64_t read = 0;  // spans looked at

 private:
  std::span<const Span> spans_;
  size_t next_ = 0;    // the spans before it end at or before the last from
  int64_t reach_ = 0;  // the greatest End before next_
};
// The style of a run: base with the span's overrides applied.
Style spanStyle(const Style& base, const Span& span);
// Max(PaddingX, 0) of span k, or 0 when k is not a span index.
float padOf(std::span<const Span> spans, int64_t k);

// The direction of a paragraph: its first strong letter decides (a letter of
// a right-to-left script answers true, any other letter false); def when
// there is none.
bool isRTL(std::span<const char32_t> runes, bool def);

// Adds by to the start and end of lines, of their runs, and to every glyph
// cluster that is not negative.
void offsetLines(std::span<shapedLine> lines, int64_t by);

// UTF-8 to runes, one U+FFFD per invalid byte.
std::vector<char32_t> decodeRunes(std::string_view text);

}  // namespace orvo::text::detail
