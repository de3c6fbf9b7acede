#pragma once

// renderer is the state of one worker while it draws one band (a run of
// rows) of a frame: the clip stack with its cached solid spans, the bounds
// every op is cut to, and scratch lists. `render` applies every clip op up to
// the run's end and draws the run's ops that reach the band; the drawing of
// each op kind lives in its own file (fill.cpp, shadow.cpp, glyphs.cpp,
// image_op.cpp, transformed.cpp, effect_op.cpp).
//
// Thread contract: one renderer per worker; during a run, workers share the
// scene, the blurred images and the backdrop read only and write disjoint
// rows of the target.

#include <cmath>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "orvo/internal/raster/channel.h"
#include "orvo/internal/raster/clip_masking.h"
#include "orvo/internal/raster/shape.h"
#include "orvo/internal/scene/effect.h"
#include "orvo/internal/scene/geometry.h"
#include "orvo/internal/scene/scene.h"

namespace orvo::raster::detail {

// A float's floor and ceiling as ints, saturating where they fall outside.
inline int floorInt(float v) { return scene::SaturatingInt(std::floor(v)); }
inline int ceilInt(float v) { return scene::SaturatingInt(std::ceil(v)); }

// The pixels being drawn: rows stride bytes apart, 4 bytes a pixel.
struct target {
  uint8_t* pix = nullptr;
  int w = 0;
  int h = 0;
  int stride = 0;

  uint8_t* row(int y) const { return pix + static_cast<ptrdiff_t>(y) * stride; }
  uint8_t* at(int x, int y) const { return row(y) + static_cast<ptrdiff_t>(x) * 4; }
};

// The blurred copy of one image op, made before the bands are drawn.
struct blurredImage {
  std::shared_ptr<scene::Image> img;
  scene::Rect src;  // the op's source rectangle in the copy's pixels
};

// One entry of the clip stack.
struct clip {
  shape shp;                // radii fitted, continuous corners marked
  scene::Affine transform;  // to frame pixels; unset for none
  scene::Affine inverse;
  bool valid = true;    // transform could be inverted
  bool round = false;   // some radius is non-zero
  bool masked = false;  // carries a paint or a mask
  clipMasking mask;     // when masked
  int spans = -1;       // first row's entry in spanBuf, or -1
};

// What one band draws.
struct bandWork {
  target dst;
  const scene::Scene* s = nullptr;
  scene::IRect area;                     // the band
  std::span<const scene::IRect> bounds;  // per-op pixel bounds
  int from = 0;                          // the run's ops [from, to)
  int to = 0;
  const scene::EffectPixels* px = nullptr;                 // the run's effect program
  const scene::BackdropImage* b = nullptr;                 // its backdrop
  std::span<const std::unique_ptr<blurredImage>> blurred;  // per op, or empty
};

class renderer {
 public:
  void render(const bandWork& work);

  // The product of every clip's coverage of pixel (x, y).
  float clipCoverage(int x, int y);
  // The columns of row y inside the renderer's bounds where every clip is
  // wholly opaque.
  span clipSolid(int y);

 private:
  void clear(scene::Color c);
  void updateBounds();
  void pushClip(const scene::Op& op);
  void popClip();

  // The part of a fill op painted in whole spans: its outer shape's solid
  // span, or its inner shape's when bordered, within the clips' solid span.
  struct fillInterior {
    shape outer;
    shape inner;
    bool bordered = false;
    bool innerEmpty = true;
  };
  static fillInterior interiorOf(const scene::Op& op);
  // Row y's interior, given the outer shape's solid span, the clips' solid
  // span and the op's columns.
  static span interiorRow(const fillInterior& f, int y, span solid, span clipSpan, span columns);
  // Ops[next] when it is drawn in this band and copies an opaque colour over
  // its interior, whatever lies beneath; else null. Call before drawing the
  // op just before it: the clips must be the ones it is drawn under.
  const scene::Op* opaqueFillAt(const bandWork& work, int next, int to) const;

  void fill(const scene::Op& op);
  void hole(const scene::Op& op);
  // over: the fill drawn next (opaqueFillAt), whose interior the shadow
  // leaves alone; or null.
  void shadow(const scene::Op& op, const scene::Op* over);
  void dropShadowSharp(const scene::Op& op, const shape& sh, const shape& cast, const color4& c);
  void insetShadow(const scene::Op& op);
  void glyphs(const scene::Op& op);
  void maskOpaque(const scene::Atlas& atlas, const scene::Glyph& g, int ox, int oy);
  void image(const scene::Op& op);
  void transformed(const scene::Op& op, const scene::EffectPixels* px,
                   const scene::BackdropImage* b);
  void transformedGlyphs(const scene::Op& op);
  void effect(const scene::Op& op, const scene::EffectPixels* px, const scene::BackdropImage* b);
  void maskedEffect(const scene::Op& op, const scene::EffectOp& eop, const scene::EffectPixels* px);

  // Rows [rowsFrom, rowsTo) and columns [colsFrom, colsTo) of the box
  // ⌊x⌋..⌈x + w⌉ within the renderer's bounds.
  struct pixelBox {
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
  };
  pixelBox boxOf(const scene::Rect& r) const;
  pixelBox boxOf(int x0, int y0, int x1, int y1) const;
  // The coverage of pixel (x, y) by a shape, times opacity and the clips:
  // opacity alone inside the row's solid spans of both.
  float boxCoverage(const shape& sh, span solid, span clipSpan, float opacity, int x, int y);
  // Calls f(x, y, coverage, l, tex) for each pixel of a transformed glyph's
  // quad that the quad and the clips cover: coverage is the quad's times the
  // clips' times opacity, l the pixel centre in the glyph's space (inverse is
  // transform's inverse) and tex the atlas sampled there. In glyph_walk.h.
  template <class F>
  void eachTransformedGlyphPixel(const scene::Atlas& atlas, const scene::Glyph& g,
                                 const scene::Affine& transform, const scene::Affine& inverse,
                                 float opacity, F&& f);

  target dst_;
  const scene::Scene* s_ = nullptr;
  std::vector<clip> clips_;
  scene::IRect area_;
  int x0_ = 0;  // area_ within every clip's pixel bounds
  int y0_ = 0;
  int x1_ = 0;
  int y1_ = 0;
  std::vector<float> profile_;    // shadow column profile
  std::vector<int32_t> spanBuf_;  // cached clip solid spans, two entries a row
};

// The op has an image, sizes and source to draw, and the image holds pixels
// (the drawer restores dropped pixels before the bands start).
bool drawableImage(const scene::Op& op);

// A glyph's quad at its rounded position, in the space of its transform.
scene::Rect glyphQuad(const scene::Glyph& g);

// How much of the pixel centred at frame point (px, py) the shape covers
// under a transform (exact coverage without one); inverse must be the
// transform's inverse.
float transformedCoverage(const shape& s, const scene::Affine& transform,
                          const scene::Affine& inverse, float px, float py);

}  // namespace orvo::raster::detail
