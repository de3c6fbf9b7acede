#pragma once

// The records the GPU instance builder hands to the Metal renderer: one
// Instance per screen quad (the layout the shader program's `Inst` reads),
// Batches of consecutive instances drawn with one pipeline, and the Pass
// parameters of the backdrop passes. Plain values.

#include <array>
#include <cstdint>
#include <span>

#include "orvo/internal/scene/geometry.h"

namespace orvo::scene {
struct Effect;
struct EffectOp;
}  // namespace orvo::scene

namespace orvo::gpu {

using scene::Float4;

// Integer pixel rectangle, half-open.
struct Scissor {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;

  bool Empty() const { return Left >= Right || Top >= Bottom; }
  // The overlap; possibly empty.
  Scissor Intersect(const Scissor& o) const;
  // Width times height as 64 bits; 0 when empty.
  int64_t Area() const;
  bool operator==(const Scissor&) const = default;
};

// One quad: fourteen four-float vectors, tightly packed, in the order the
// shader program reads them. Colours are straight; lengths frame pixels.
struct Instance {
  Float4 Rect{};       // x, y, w, h in local space
  Float4 Radii{};      // tl, tr, br, bl; negative = continuous; glyphs: gamma ratios
  Float4 Inner{};      // border inner radii, casting box radii, hole radii; glyphs: contrast, boost
  Float4 Color{};      // main colour
  Float4 Color2{};     // second colour, or (first stop, stop count) for stop paints
  Float4 Border{};     // border colour
  Float4 Grad{};       // the op's Gradient; masked effects: origin and 1
  Float4 UV{};         // border widths, casting box, hole, texture rect, backdrop area
  Float4 Clip{};       // innermost clip rectangle (see the clip mode)
  Float4 ClipRadii{};  // its radii, or in clip mode 2 the parent mask's frame rectangle
  Float4 Params{};     // kind, y, z, opacity
  Float4 Transform0{};  // a, c, x, transformed flag
  Float4 Transform1{};  // b, d, y, clip mode
  Float4 Transform2{};  // g, h, 0, 0
};
static_assert(sizeof(Instance) == 224, "the shader reads 14 float4s");

// Instance kinds (Params.x).
inline constexpr float kKindFill = 0;
inline constexpr float kKindShadow = 1;
inline constexpr float kKindGlyph = 2;
inline constexpr float kKindColorGlyph = 3;
inline constexpr float kKindImage = 4;
inline constexpr float kKindSubpixel = 5;
inline constexpr float kKindEffect = 6;

// Instance classes: each selects a pipeline compiled for that kind of work.
enum class Class : uint8_t {
  kGeneral = 0,
  kPlain = 1,
  kFill = 2,
  kShadow = 3,
  kGlyph = 4,
  kSubpixel = 5,
  kImage = 6,
};
inline constexpr int kClassCount = 7;
inline constexpr uint32_t ClassBit(Class c) { return 1u << static_cast<uint32_t>(c); }

// One draw call.
struct Batch {
  int Start = 0;
  int Count = 0;
  gpu::Scissor Scissor;
  uint64_t Image = 0;     // texture the batch samples, 0 for none
  uint64_t ClipMask = 0;  // clip-mask texture, 0 for none
  const scene::Effect* Effect = nullptr;
  int Backdrop = 0;                         // 1-based into the builder's Backdrops
  const scene::EffectOp* Shader = nullptr;  // set for effects with a shader layout
  std::array<uint64_t, 4> Textures{};
  std::span<const uint32_t> Uniforms;  // points into the built scene
  bool Hole = false;
  bool Opaque = false;
  gpu::Class Class = gpu::Class::kGeneral;
  bool Continuous = false;
  uint32_t Joined = 0;  // class bits of joined small batches, 0 when none

  // Joined when nonzero, else the bit of Class.
  uint32_t Classes() const { return Joined != 0 ? Joined : ClassBit(Class); }
};

// The parameters of one backdrop pass (`down` or `blur`) of the shader.
struct Pass {
  std::array<int32_t, 2> Origin{};
  std::array<int32_t, 2> Limit{};
  std::array<int32_t, 2> Shift{};
  std::array<int32_t, 2> Dir{};
  int32_t Down = 0;
  int32_t Radius = 0;
  float Sigma = 0;
  int32_t Mode = 0;
};
static_assert(sizeof(Pass) == 48);

// Pass mode bit: texels beyond the limit read as transparent instead of
// repeating the edge.
inline constexpr int32_t kPassClear = 1;

// One blur pass over an image already down-sampled by `down` over `area`.
Pass ImageBlurPass(const scene::IRect& area, int down, int radius, float sigma, int dirX, int dirY);

}  // namespace orvo::gpu
