#pragma once

// renderer draws a compiled render tree into premultiplied RGBA layers on the
// processor. Every fill, stroke outline, clip shape and mask region goes the
// same way: flatten into device space and rasterize within its pixel bounds.
// Fills and strokes then paint the runs of coverage the rasterizer hands over
// with a colour or a gradient (source-over), in time that follows the cells
// the outline crosses and the pixels it covers; clip shapes join their runs
// into a dense clip mask, and mask regions take a dense coverage mask. Group
// opacity, clips and masks use offscreen layers that are then composited into
// their parent.
//
// A renderer keeps its buffers and cleared layers from draw to draw at one
// size. Draws of hostile pictures stay bounded: layers held at once are
// capped (effects beyond the cap are drawn flattened: opacity folded into
// the paints, clips and masks left out), and so are the number of nodes one
// draw visits and the dash ends it makes. Dashes are made only where their
// stroke can reach the picture.
//
// Not thread-safe: one draw uses one renderer, taken from the pool.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "orvo/internal/svg/render_tree.h"
#include "orvo/internal/vec/polys.h"
#include "orvo/internal/vec/rasterizer.h"
#include "orvo/internal/vec/stroker.h"

namespace orvo::svg {

// A half-open pixel rectangle; empty when x0 >= x1 or y0 >= y1.
struct irect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;

  bool empty() const { return x0 >= x1 || y0 >= y1; }
  int width() const { return x1 - x0; }
  int height() const { return y1 - y0; }
  irect unionWith(const irect& o) const;
};

// Zeroed bytes from calloc, which hands large blocks over as fresh zero pages
// instead of clearing them; or borrowed bytes, all zero, that the lender
// keeps and that outlive this.
class zeroedBytes {
 public:
  explicit zeroedBytes(size_t n);
  explicit zeroedBytes(uint8_t* borrowed) : bytes_(borrowed, freeer{/*owned=*/false}) {}
  uint8_t* data() { return bytes_.get(); }
  const uint8_t* data() const { return bytes_.get(); }

 private:
  struct freeer {
    bool owned;
    void operator()(uint8_t* p) const;
  };
  std::unique_ptr<uint8_t[], freeer> bytes_;
};

// Layers record which stretches of kChunk pixels of each row were painted,
// so that clearing and compositing a layer follow what was painted, not its
// bounds.
inline constexpr int kChunk = 8;

// An offscreen picture of the renderer's size. Every pixel outside dirty is
// transparent black, and so is every pixel of a stretch not marked. A layer
// on borrowed pixels (the caller's image, drawn into directly) keeps no
// marks: nothing composites or clears it.
struct layer {
  layer(size_t bytes, size_t markWords) : pix(bytes), marks(markWords) {}
  explicit layer(uint8_t* borrowed) : pix(borrowed), tracked(false) {}
  zeroedBytes pix;
  irect dirty;
  // One bit per stretch of kChunk pixels, wordsWide words a row; set once
  // painted. Only rows of dirty hold set bits.
  std::vector<uint64_t> marks;
  int wordsWide = 0;
  // Whether marks are kept.
  bool tracked = true;

  // Marks the stretches the pixel rectangle r touches (r inside the layer).
  void mark(const irect& r);
  // Calls fn(pixel rectangle) for each row's runs of marked stretches,
  // clipped to width w, top to bottom and left to right; each rectangle is
  // one row high.
  template <class Fn>
  void eachMarked(int w, Fn fn) const;
};

inline void layer::mark(const irect& r) {
  if (r.empty() || !tracked) return;
  int first = r.x0 / kChunk;
  int last = (r.x1 - 1) / kChunk;
  int firstWord = first / 64;
  int lastWord = last / 64;
  uint64_t head = ~uint64_t{0} << (first % 64);
  uint64_t tail = ~uint64_t{0} >> (63 - last % 64);
  for (int y = r.y0; y < r.y1; ++y) {
    uint64_t* row = marks.data() + static_cast<size_t>(y) * wordsWide;
    if (firstWord == lastWord) {
      row[firstWord] |= head & tail;
      continue;
    }
    row[firstWord] |= head;
    std::fill(row + firstWord + 1, row + lastWord, ~uint64_t{0});
    row[lastWord] |= tail;
  }
}

template <class Fn>
void layer::eachMarked(int w, Fn fn) const {
  for (int y = dirty.y0; y < dirty.y1; ++y) {
    const uint64_t* row = marks.data() + static_cast<size_t>(y) * wordsWide;
    // The first stretch of the run of marks being gathered, or -1; a run
    // may go on into the next word.
    int from = -1;
    for (int i = 0; i < wordsWide; ++i) {
      uint64_t word = row[i];
      int at = 0;
      while (at < 64) {
        if (from < 0) {
          if ((word >> at) == 0) break;
          at += std::countr_zero(word >> at);
          from = i * 64 + at;
        }
        at += std::countr_one(word >> at);
        if (at >= 64) break;
        fn(irect{from * kChunk, y, std::min((i * 64 + at) * kChunk, w), y + 1});
        from = -1;
      }
    }
    if (from >= 0) fn(irect{from * kChunk, y, w, y + 1});
  }
}

// Layer memory one draw may hold; the root layer and two effect layers are
// always allowed whatever their size.
inline constexpr size_t kMaxLayerBytes = size_t{64} << 20;
inline constexpr int kMinLayers = 3;
// Node visits one draw may make (masks draw their content once per use).
inline constexpr int kMaxNodeDraws = 1 << 18;
// Dash ends one draw may make over all its strokes: at most a few tenths of a
// second of stroking, and more than a picture shows.
inline constexpr int64_t kMaxDashes = int64_t{1} << 18;

class renderer {
 public:
  // Lays the renderer out for w x h pixels; a new size drops the spare
  // layers, which have the old size.
  void resize(int width, int height);
  // Starts one draw with the caller's colour.
  void begin(const rgba& currentColor);

  // Takes a transparent layer; the root of a draw always gets one, effect
  // layers only while the cap allows (else null).
  enum class Purpose { kRoot, kEffect };
  std::unique_ptr<struct layer> layer(Purpose purpose);
  // Clears the layer inside its dirty rectangle and keeps it for reuse.
  void release(std::unique_ptr<struct layer> l);
  // The root of a draw on pixels that the caller keeps: w x h, rows w * 4
  // bytes apart, all zero. It counts as a layer held until handed back.
  std::unique_ptr<struct layer> rootOn(uint8_t* pixels);
  void handBack(std::unique_ptr<struct layer> root);

  void node(const struct node& n, struct layer& target, double opacity, const vec::matrix& parent);
  void content(const struct node& n, struct layer& target, double opacity, const vec::matrix& m);
  void fill(const shape& s, struct layer& target, double opacity, const struct node& n,
            const vec::matrix& m);
  void stroke(const shape& s, struct layer& target, double opacity, const struct node& n,
              const vec::matrix& m);
  // Flattens, dashes and strokes the shape's path into outline_ (in the
  // path's coordinates, the stroker set up for the shape); false when the
  // stroke has no area (dashes under a matrix without an inverse).
  bool outlineOf(const shape& s, const vec::matrix& m, double stretch);
  // The pixel bounds *r of closed polylines within the target; false when
  // there is nothing to paint (no polylines, a coordinate of magnitude 2^24
  // or more or not a number, or bounds outside the target).
  bool bounds(const vec::polys& p, irect* r) const;
  // As bounds, then deposits the polylines into the rasterizer over *r.
  bool rasterize(const vec::polys& p, irect* r);
  // Deposits the polylines into the rasterizer over box, their bounds.
  void depositIn(const vec::polys& p, const irect& box);
  // As rasterize, then writes the coverage into cov, row-major over *r.
  bool cover(const vec::polys& p, bool evenOdd, irect* r);
  // As rasterize, then writes the coverage into runs (rows of *r from 0).
  bool coverRuns(const vec::polys& p, bool evenOdd, irect* r);
  // When line, placed in box, is an axis-aligned rectangle inside it over
  // more than three rows, writes its runs into runs_ (as coverRuns) from
  // the deposits of three of its rows; else false, leaving runs_ alone.
  bool tallRectangleRuns(std::span<const vec::point> line, const irect& box,
                         vec::Rasterizer::Rule rule);
  // Paints the pixels that runs covers, over r; time follows the runs.
  void paint(struct layer& target, const irect& r, const struct paint& p, double opacity,
             const struct node& n, const vec::matrix& m);
  // Marks the squares of target that the runs over r touch.
  void markRuns(struct layer& target, const irect& r) const;
  void composite(struct layer& target, const struct layer& source, double opacity);
  // Multiplies the layer's dirty rectangle by mask (row-major over it).
  void scale(struct layer& l, std::span<const uint8_t> mask);
  void clip(struct layer& l, const clipDef& def, const struct node& n, const vec::matrix& m);
  std::vector<uint8_t> clipMask(const irect& r, const clipDef& def, const struct node& n,
                                const vec::matrix& m);
  void clipNode(const struct node& kid, const vec::matrix& c, const irect& r,
                std::vector<uint8_t>& mask);
  void mask(struct layer& l, const maskDef& def, const struct node& n, const vec::matrix& m);

  // Dash ends the current draw has made.
  int64_t dashEnds() const { return kMaxDashes - dashesLeft_; }

  int w = 0;
  int h = 0;
  rgba current;

 private:
  vec::Rasterizer z_;
  std::vector<uint8_t> cov_;
  vec::coverageRuns runs_;
  // Scratch: pixels of one colour, copied into opaque stretches.
  std::vector<uint8_t> solidRow_;
  vec::polys flat_;
  vec::polys dashed_;
  vec::polys outline_;
  vec::stroker stroker_;
  std::vector<uint8_t> maskValues_;
  std::vector<std::unique_ptr<struct layer>> free_;
  int layersOut_ = 0;
  int drawsLeft_ = 0;
  int64_t dashesLeft_ = 0;
};

}  // namespace orvo::svg
