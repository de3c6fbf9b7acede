#pragma once

// Materials paint an element's background in place of its colour (frosted
// glass, tinted surfaces), usually with the painter calls that GPU effects
// use: small fragment programs of the
// display list (scene::Effect) that paint a rounded rectangle, optionally
// reading the backdrop under it. Application code and materials (frosted
// or tinted backgrounds) fill an effect's parameters with these: colours
// as floats, the geometry of the backdrop the effect reads, and words of
// per-frame storage. No effect itself is part of the toolkit.
//
//   auto [c, wide] = ui::EffectColor(tint);
//   p.Effect(frost, r, radii, /*blur=*/20, {c, wide});
//
// Thread contract: UI thread only, inside the paint pass or a draw callback;
// everything appended belongs to the scene of the current frame.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "orvo/internal/scene/geometry.h"
#include "orvo/ui/pictures/bitmap.h"

namespace orvo::ui {

class Element;
class MaterialBuilder;
class Painter;

// Paints an element's background over its box (layout points) with its
// corner radii (top-left, top-right, bottom-right, bottom-left); the
// element's border is still drawn over it. Set with node::Material.
class Material {
 public:
  virtual ~Material() = default;
  virtual void PaintMaterial(Painter& p, const scene::Rect& box, const scene::Radii& radii) = 0;
  // The builder this material is, if it is one.
  virtual MaterialBuilder* builder() { return nullptr; }
};

// A material that makes the one each element gets (for instance from the
// element's theme or size); BuildMaterial runs every build of the element.
class MaterialBuilder : public Material {
 public:
  virtual std::shared_ptr<Material> BuildMaterial(Element e) = 0;
  MaterialBuilder* builder() override { return this; }
};

// Where an effect's backdrop comes from: ToFrame maps an effect-local point
// (points) to frame pixels, row by row (a, c, x; b, d, y); the backdrop
// image starts at frame pixel Origin, Down pixels a texel, W x H texels.
struct EffectBackdrop {
  std::array<std::array<float, 3>, 2> ToFrame{};
  std::array<float, 2> Origin{};
  float Down = 1;
  int W = 0, H = 0;
};

// The five parameter quadruples of an effect op.
using EffectParams = std::array<scene::Float4, 5>;

// What a self-contained shader effect reads: its uniform words packed by
// the effect's ShaderLayout (WideUniforms instead when the window shows
// wide colour), up to four bitmaps to sample (a missing one reads as
// transparent) and the sigma of its backdrop blur in pixels.
struct ShaderInput {
  std::vector<uint32_t> Uniforms;
  std::vector<uint32_t> WideUniforms;
  std::array<Bitmap, 4> Images;
  float Blur = 0;
};

}  // namespace orvo::ui
