#pragma once

// Clips and masks beyond the rounded clip of a clipping element. An element
// may clip its painting, and everything under it, to an inset of its box
// with a corner radius, fade it by a gradient mask, or mask it by a stack of
// gradient layers; a draw callback may clip its drawing to a path.
//
//   n->ClipInset(4, 4, 4, 4, 8)->MaskLinearGradient({.From = black, .To = clear});
//   p.ClipPath(path, [&] { p.Fill(r, red, 0); });
//
// Each becomes one push-clip op carrying a gradient paint or a mask image.
// Path masks and mask-layer images are drawn once on the processor and kept
// by the engine under a content hash while they are used in every paint
// pass or every other one; a miss drops the rest.
//
// Thread contract: UI thread only; the cache belongs to the window's engine.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "orvo/internal/raster/image.h"
#include "orvo/internal/scene/geometry.h"
#include "orvo/internal/scene/image.h"
#include "orvo/internal/scene/scene.h"
#include "orvo/internal/vec/rasterizer.h"
#include "orvo/ui/shapes/path.h"
#include "orvo/ui/style/gradient.h"

namespace orvo::ui {

class engine;
struct node;

// What a mask layer paints: a gradient, or nothing.
using MaskImage = std::variant<std::monostate, LinearGradient, RadialGradient, ConicGradient>;

// How a layer combines with the layers listed after it.
enum class MaskComposite : uint8_t {
  kMaskAdd = 0,
  kMaskSubtract = 1,
  kMaskIntersect = 2,
  kMaskExclude = 3,
};
inline constexpr MaskComposite MaskAdd = MaskComposite::kMaskAdd;
inline constexpr MaskComposite MaskSubtract = MaskComposite::kMaskSubtract;
inline constexpr MaskComposite MaskIntersect = MaskComposite::kMaskIntersect;
inline constexpr MaskComposite MaskExclude = MaskComposite::kMaskExclude;

// The box a layer's gradient spans.
enum class MaskBox : uint8_t {
  kMaskBorderBox = 0,   // the element's box
  kMaskPaddingBox = 1,  // inside the border
  kMaskContentBox = 2,  // inside border and padding
};
inline constexpr MaskBox MaskBorderBox = MaskBox::kMaskBorderBox;
inline constexpr MaskBox MaskPaddingBox = MaskBox::kMaskPaddingBox;
inline constexpr MaskBox MaskContentBox = MaskBox::kMaskContentBox;

// One mask layer.
struct Mask {
  MaskImage Image;
  MaskComposite Composite = MaskAdd;
  MaskBox Box = MaskBorderBox;
};

// Mask kinds of a clipping.
inline constexpr uint8_t kMaskNone = 0;
inline constexpr uint8_t kMaskLinear = 1;
inline constexpr uint8_t kMaskRadial = 2;
inline constexpr uint8_t kMaskConic = 3;
inline constexpr uint8_t kMaskLayers = 4;

// An element's clip and mask settings, made on first use and kept (emptied)
// when the element record is reused.
struct clipping {
  std::array<float, 4> inset{};  // top, right, bottom, left
  bool percent = false;          // top and bottom of the height, right and left of the width
  float radius = 0;
  bool insetSet = false;
  uint8_t mask = kMaskNone;
  LinearGradient linear;
  RadialGradient radial;
  ConicGradient conic;
  std::vector<Mask> layers;

  // Whether it clips at all.
  bool active() const { return insetSet || mask != kMaskNone; }
  // Empties the record, keeping the storage of its lists.
  void clear();
};

// A cached mask image and the paint pass that last used it.
struct pathClip {
  std::shared_ptr<scene::Image> img;
  uint64_t used = 0;
};

// The engine's mask cache and the scratch its masks are drawn with.
struct maskCache {
  std::unordered_map<uint64_t, pathClip> pathClips;
  flatPath flat;  // the path a ClipPath flattens into
  vec::Rasterizer rasterizer;
  std::vector<uint8_t> coverage;
  std::shared_ptr<scene::Scene> maskScene;  // made on first use
  std::vector<float> acc;                   // mask-layer accumulation
  raster::Image raster;                     // one mask layer drawn
  std::vector<scene::Op> layerOps;          // the mask scene's ops while one is drawn
  std::string keyBytes;                     // the bytes a key hashes
};

// The element's own clip rectangle in layout points and its corner radius;
// nothing unless it has an active clipping and its parent is not a text.
struct selfClipRect {
  bool ok = false;
  scene::Rect r;
  float radius = 0;
};
selfClipRect selfClip(const node& e);

// The cached mask under key, or none; a miss first drops every entry not
// used in this paint pass or the one before.
std::shared_ptr<scene::Image> keptMask(engine& rt, uint64_t key);
// Stores img under key as used in this paint pass.
void keepMask(engine& rt, uint64_t key, std::shared_ptr<scene::Image> img);
// The cached coverage mask of the flattened path paths, w x h pixels with
// its origin at (ox, oy) in the path's pixels.
std::shared_ptr<scene::Image> clipMask(engine& rt, const flatPath& paths, int w, int h, float ox,
                                       float oy);
// The cache key of such a mask; bytes is scratch.
uint64_t clipMaskKey(std::string& bytes, const flatPath& paths, int w, int h, float ox, float oy);

// The box a mask layer spans, in layout points, with its corner radii.
struct maskBoxRect {
  scene::Rect r;
  scene::Radii radii{};
};
maskBoxRect maskBox(const node& e, MaskBox box);
// The content hash of a mask scene drawn for layers; bytes is scratch.
uint64_t maskLayersKey(std::string& bytes, const scene::Scene& s, const std::vector<Mask>& layers);
// Draws the mask scene's ops (one per layer) and combines them, from the
// last layer up, by each layer's composite into one alpha image.
std::shared_ptr<scene::Image> drawMaskLayers(maskCache& m, scene::Scene& s,
                                             const std::vector<Mask>& layers);

}  // namespace orvo::ui
