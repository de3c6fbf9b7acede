#pragma once

// The glyph records a text element's fill painted last, kept in its state so
// that a frame which paints the same layout at the same left edge, in the
// same colour, opacity and scale, against the same glyph atlases, copies
// them instead of asking the text system for every glyph again: in a still
// frame of a long list the rows' texts cost a copy each, and in a frame that
// scrolls it a copy with each line's records put on its new baseline (a
// glyph's image depends on its pen's place across, not on its height). It
// is kept line by line: a text taller than its clip holds the lines that
// were in view, and a frame that scrolls it fills only the lines coming
// into view; a text that grew (an answer streaming in) copies the lines of
// its new layout that place the glyphs the old one's did. Painting keeps a
// line only where the clip cut none of its glyphs across and every glyph
// came from the plain path (no joined runs, wavy lines, inline transforms
// or wide colours), and copies it only where the same holds again. The
// records lie in the element's own space: a transform of the element or an
// ancestor, which the glyph op maps, may change from frame to frame. The
// spans of a rich text colour its glyphs: their ends and colours are kept
// with the records and must match as well; their straight and dotted lines
// are fills of their own, drawn again after a copy.
//
// Thread contract: UI thread only, as the state that holds it.

#include <cstdint>
#include <memory>
#include <vector>

#include "orvo/internal/scene/scene.h"
#include "orvo/ui/style/color.h"

namespace orvo::text {
struct Layout;
}

namespace orvo::ui {

// Where one span of a rich text ends and the colour it gives its glyphs,
// if any: what the kept records' colours were taken from.
struct spanInk {
  int64_t end = 0;
  bool set = false;
  Color colour;

  bool operator==(const spanInk&) const = default;
};

struct glyphReplay {
  // Held so that the address compared stays this layout's.
  std::shared_ptr<const text::Layout> layout;
  uint64_t atlases = 0;  // the text system's GlyphEpoch when recorded
  float x = 0, y = 0, scale = 0, opacity = 0;
  Color colour;
  bool subpixel = false;
  // The pen range the glyphs took, device pixels: the highest start and the
  // lowest end, so that a clip can be checked to cull none of them.
  float maxStart = 0, minEnd = 0;
  std::vector<scene::Glyph> records;  // on the baselines at y
  // Each record's offset from its line's snapped baseline, and where each
  // line's records end: a copy at another height puts every line's
  // records on its baseline there.
  std::vector<float> tops;
  std::vector<uint32_t> lineEnds;
  // Which lines the records hold (1): a line out of view when the fill was
  // made, or cut across by the clip, is not held, and is filled when it is
  // next in view.
  std::vector<uint8_t> lines;
  bool whole = false;          // every line held
  std::vector<spanInk> spans;  // empty for a text without painting spans
};

}  // namespace orvo::ui
