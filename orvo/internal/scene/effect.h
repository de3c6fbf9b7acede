#pragma once

// Effects paint a rounded rectangle with a small fragment program: materials,
// glass and blur surfaces, custom shader fills. An Effect describes one kind
// of effect and is shared by pointer (its identity keys compiled pipelines);
// each effect op of a scene carries its parameters in an EffectOp. An effect
// may read its backdrop, what was drawn under it, downsampled and blurred:
// BackdropOf fixes that geometry for every renderer, and BackdropImage is the
// software renderer's copy of it, which an effect's CPU implementation
// (EffectPixels) samples.
//
// Records are plain data used on the UI thread. EffectPixels::Color is called
// from several software-renderer workers at once and must not mutate state.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "orvo/internal/scene/geometry.h"
#include "orvo/internal/scene/transform.h"

namespace orvo::scene {

struct EffectOp;

// The source of an effect for one graphics interface, with an optional
// precompiled library used only while Sum matches the source's digest.
struct EffectCode {
  std::string Source;
  std::vector<uint8_t> Compiled;
  std::string Sum;  // lowercase hex SHA-256 of the full source Compiled was built from
};

// Where each uniform word of a self-contained shader effect lives.
struct ShaderLayout {
  std::vector<int32_t> Lanes;  // byte offset of each word
  int Size = 0;                // size of the packed block in bytes

  // Fills *buffer with exactly Size bytes, zeroed, and writes word i
  // little-endian at Lanes[i] for every i below both counts; bytes that would
  // fall outside the block are dropped. Reuses the buffer's storage.
  void Pack(std::vector<uint8_t>* buffer, std::span<const uint32_t> words) const;
};

// The frame area an effect's blur reads and how: Down x Down pixel squares
// are averaged into one texel, then blurred with Sigma (in texels), reaching
// Radius texels each way.
struct Backdrop {
  IRect Area;
  int Down = 1;
  float Sigma = 0;
  int Radius = 0;

  // A rect in frame pixels as a rect in texels.
  Rect ImageSrc(const Rect& rect) const;
  // The texel counts: the area's size divided by Down, rounded up.
  IPoint Size() const;
};

// A backdrop read from the frame: W x H texels of four floats (premultiplied
// red, green, blue, alpha), and the effect op's local-to-frame transform.
struct BackdropImage : Backdrop {
  Affine Transform;
  int W = 0;
  int H = 0;
  std::vector<float> Pix;

  // Premultiplied red, green and blue at a local point, bilinearly between
  // the four texels around it; points beyond the area take the edge texels.
  // Zero when the image holds no texels.
  std::array<float, 3> Sample(float x, float y) const;
};

// The CPU implementation of one effect. The software renderer calls Begin once
// per effect op, then Color for its pixels, from several threads at once.
class EffectPixels {
 public:
  virtual ~EffectPixels() = default;
  // rect is the op's rect (or, for a masked effect, its Origin with the op's
  // size); radii are fitted to it.
  virtual void Begin(const EffectOp& op, const Rect& rect, const Radii& radii) = 0;
  // The premultiplied colour at the local point; backdrop is null when the
  // effect reads none.
  virtual std::array<float, 4> Color(float x, float y, const BackdropImage* backdrop) const = 0;
};

struct Effect {
  std::string Name;       // shown in error messages
  bool Backdrop = false;  // reads the backdrop under it
  EffectCode Metal;
  EffectCode HLSL;  // other graphics interfaces; unused here
  std::string GLSL;
  // Makes the CPU implementation for the software renderer; may be empty.
  std::function<std::unique_ptr<EffectPixels>()> Pixels;
  // Set when Metal.Source is a complete fragment program with packed
  // uniforms; absent for an effect body completed by the renderer's head and tail.
  std::optional<ShaderLayout> Shader;
};

// The backdrop a blur of `rect` (frame pixels) reads in a width x height frame.
Backdrop BackdropOf(int width, int height, const Rect& rect, float blur);
// The integer area of a width x height image that a source rect covers (a rect
// of negative size is turned around first), cut to the image.
IRect ImageArea(int width, int height, const Rect& rect);
// The Gaussian weight exp(-offset^2 / (2 sigma^2)); 1 when sigma <= 0.
float BlurWeight(float offset, float sigma);
// Signed distance from a point to a rounded rect, negative inside, using the
// magnitude of the radius of the point's quadrant (a point on a middle line
// counts as right or bottom); the shader program's function.
float SDRoundRect(Vec2 point, const Rect& rect, const Radii& radii);

}  // namespace orvo::scene
