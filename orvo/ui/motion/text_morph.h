#pragma once

// Text morphing: a changed text animates glyph by glyph. Every cluster of
// the new text that also occurs in the old one travels from its old place
// to its new one (changing size and colour on the way), old clusters
// without a partner fade out where they were and new ones fade in.
// Clusters are paired once per change: a longest common subsequence while
// the two texts are small, then the nearest untaken cluster with the same
// text by relative position; large texts do not pair at all.
//
// The pairing and the walk over the glyphs of a frame (`each`) are pure:
// they read laid-out texts and call a sink for each glyph to draw.
//
// Thread contract: UI thread only, while painting.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "orvo/ui/style/color.h"
#include "orvo/ui/textbuf/span.h"
#include "orvo/ui/textbuf/span_cache.h"

namespace orvo::text {
struct Layout;
class Font;
}  // namespace orvo::text

namespace orvo::ui {

class Painter;
struct contentRec;
struct node;
struct textStyle;

// One glyph to morph from.
struct morphGlyph {
  // The cluster's runes, on its first glyph (first set) and empty on the
  // others. A plain vector: GCC 12 at -O1 takes an optional one for
  // uninitialised when glyphs are rotated in a vector, which -Werror stops.
  std::vector<char32_t> runes;
  bool first = false;
  const text::Font* font = nullptr;
  uint32_t id = 0;
  float fontSize = 0;  // the size the font draws at
  float size = 0;      // the size it is shown at
  float x = 0, y = 0;  // pen x and baseline, window points
  Color color;
  float alpha = 1;
};

// One cluster of the new text.
struct morphCluster {
  int64_t at = 0;  // its first rune
  int64_t n = 0;   // its runes
  float x = 0, y = 0;
  float size = 0;
};

// The morph state of one element.
struct morphPairs {
  std::shared_ptr<const text::Layout> old, cur;
  std::vector<morphGlyph> from;
  bool snapped = false;
  std::vector<Span> spans;
  // The old text's spans and their runs, when they paint (oldPaints).
  std::vector<Span> oldSpanList;
  spanCache oldCache;
  bool oldPaints = false;
  std::vector<morphCluster> curC;
  std::vector<int32_t> curAt;
  std::vector<int32_t> pairs;
  std::vector<bool> taken;
  std::vector<int32_t> lcs;
  std::shared_ptr<const text::Layout> boxOf;
  float boxX = 0, boxY = 0;
  float toX = 0, toY = 0;
  uint64_t toFrame = 0;
  bool lab = false;

  // The span paint of the old text; none without spans that paint.
  std::optional<spanPaint> oldSpans() const {
    if (!oldPaints) return std::nullopt;
    return spanPaint{&oldSpanList, &oldCache.styles};
  }
};

// Above this many cluster-glyph combinations only the nearest-position
// pass pairs; above kMorphNearestLimit nothing pairs.
inline constexpr int64_t kMorphTableLimit = 0x10000;
inline constexpr int64_t kMorphNearestLimit = 0x100000;

// One glyph handed to a sink.
struct morphSunk {
  const text::Font* font = nullptr;
  uint32_t id = 0;
  int64_t cluster = 0, runeCount = 0;
  bool rtl = false, object = false;
  std::span<const char32_t> runes;  // the cluster's, on its first glyph; else empty
  int shade = 0;                    // luminance class 0..3
  float size = 0;
  float gx = 0, gy = 0, advance = 0;  // in its line
  float restX = 0, restY = 0;         // where it will be on arrival
  float drawnX = 0, drawnY = 0;       // where it shows now
  float scale = 1, alpha = 1;
  Color color;
};
using morphSink = std::function<void(const morphSunk&)>;

// The glyphs of a laid-out text at (x0, y0), in colour (or their span's).
void glyphsOf(const text::Layout& l, const spanPaint* spans, std::vector<morphGlyph>& out, float x0,
              float y0, Color colour);
// The clusters of l and, per rune, the index of the cluster starting there
// (-1 elsewhere).
void clustersOf(const text::Layout& l, std::vector<morphCluster>& clusters,
                std::vector<int32_t>& index);
// Pairs the clusters of l with P's old glyphs.
void pair(morphPairs& P, const std::shared_ptr<const text::Layout>& l);
// Calls sink for every glyph to draw at progress t; (ex, ey) is the
// element's place now, (x, y) the new text's origin.
void each(const morphPairs& P, const text::Layout& cur, const spanPaint* spans,
          const morphSink& sink, float ex, float ey, float x, float y, float toX, float toY,
          float t, Color colour);
// The scale a glyph is rasterised at for a drawn scale k: quarter-octave
// steps, 1 for k = 1.
float rasterScale(float k);
// Paints n's text glyph by glyph at progress t when a change runs (true),
// else keeps the state of a text at rest (false: the caller paints it).
bool morphContent(Painter& p, const node& n, contentRec& C, const spanPaint* spans, bool animating,
                  float x, float y, float t, const textStyle& style);
// Freezes the in-between glyphs of K's morph (at K's progress) as the
// starting glyphs of C's.
void snapMorphFrom(const contentRec& K, contentRec& C, float bx, float by, float ox, float oy,
                   Color colour);

}  // namespace orvo::ui
