#pragma once

// Path painting: a path is never handed to the renderer as geometry. It is
// flattened at the device scale, rasterised on the processor into an 8-bit
// coverage mask and kept in the text system's mask atlas under a hash of its
// shape, then drawn as a glyph run tinted with the colour. Points are hashed
// relative to the mask's whole-pixel origin, so the same shape moved by
// whole pixels (or jittering below a quarter pixel) reuses its mask. Masks
// larger than a tile are cut into 511-pixel tiles, of which only those the
// outline touches are rasterised; tiles wholly inside a fill share one solid
// mask per size.
//
//   n->Draw([](ui::Painter& p, ui::Rect r) {
//     ui::Path path;
//     path.Circle(r.X + 10, r.Y + 10, 8);
//     p.FillPath(path, red);
//     p.StrokePath(path, 2, black);
//   });
//
// Thread contract: UI thread only; the scratch belongs to the engine, which
// makes path painting non-reentrant per window.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "orvo/internal/text/system.h"
#include "orvo/internal/vec/rasterizer.h"
#include "orvo/ui/shapes/path.h"
#include "orvo/ui/shapes/stroke.h"

namespace orvo::ui {

class Painter;

// Tile side in pixels.
inline constexpr int kPathTile = 511;
// Largest side of a mask kept whole.
inline constexpr int kMaxWholeMask = 4095;
// At most this many candidate tiles per path.
inline constexpr int kMaxPathTiles = 4096;
// At most this many pixels of edge tiles per path.
inline constexpr int64_t kMaxEdgeTilePixels = 0x800000;
// A path's mask box may not exceed this many pixels a side.
inline constexpr float kMaxPathBox = 4194304;
// Paints for which big paths are tiled after the atlas ran out of room.
inline constexpr uint64_t kCrowdedPaints = 120;

// One crossing of a tile row's scanline: x, and +1 going down, -1 up.
struct pathCrossing {
  float x = 0;
  int dir = 0;
};

// What the rasterising callback draws on an atlas miss.
struct pathJob {
  const flatPath* f = nullptr;
  int w = 0;
  int h = 0;
  float hw = 0;  // stroke half-width; 0 for a fill
  float x0 = 0;  // mask origin in device pixels
  float y0 = 0;
  bool full = false;  // solid mask
};

// The engine's path scratch, reused by every path operation of a window.
struct pathScratch {
  flatPath flat;
  pathJob job;
  vec::Rasterizer raster;
  strokeBufs stroke;
  // One flag per candidate tile: the outline passes through it.
  std::vector<uint8_t> reached;
  std::vector<pathCrossing> cross;
  // Until this paint count, masks larger than a tile are always tiled (0:
  // the atlas never refused one).
  uint64_t crowded = 0;
  // Keys of whole masks larger than a tile made in paint largePaint.
  std::vector<uint64_t> large;
  uint64_t largePaint = 0;
  // The bytes the mask key is hashed from.
  std::string keyBytes;
  // The path of a wavy underline.
  Path wave;
  // The atlas's rasterising callback, made once; draws job.
  std::function<text::MaskPixels()> rasterize;

  pathScratch();
  text::MaskPixels rasterizePath();
};

// The key of one tile of the mask under key: a seeded hash of key, x, y,
// w and h.
uint64_t tileKey(uint64_t key, int32_t x, int32_t y, int32_t w, int32_t h);
// The mask key of fp drawn at half-width hw (0: a fill) into a mask with
// origin (bx, by), the points already snapped: shape, rule or stroke
// settings, never colour or whole-pixel position.
uint64_t pathKey(std::string& bytes, const flatPath& fp, float hw, float bx, float by);
// Fills the paint stage that strokes wavy underlines.
void installWave();

}  // namespace orvo::ui
