#pragma once

// A C++ model of the shader program, for tests on a machine without Metal:
// it runs `vs` and `ps` (and the backdrop passes `down` and `blur`) at pixel
// centres over the builder's instances and batches, with the function
// constants of each batch's pipeline, the blend mode of each batch and a
// premultiplied 8-bit target, so that the builder's output can be compared
// with the software renderer's pixels. Its functions carry the names of the
// shader's and come in the same order, so that the two read side by side.

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "orvo/internal/gpu/builder.h"
#include "orvo/internal/scene/scene.h"

namespace orvo::gpu::model {

// A texture of float texels, four channels each (a one-channel texture
// holds (r, 0, 0, 1) as Metal reads it).
struct Texture {
  int w = 0;
  int h = 0;
  std::vector<float> texels;

  // Texel (x, y), which must lie inside.
  std::array<float, 4> read(int x, int y) const;
  // Bilinear sample at a normalised coordinate, edges clamped.
  std::array<float, 4> sample(float u, float v) const;
};

// A texture of premultiplied 8-bit RGBA pixels, or of one byte a texel.
Texture TextureOf(const uint8_t* pixels, int w, int h, int bpp);

// The eight function constants of a pipeline.
struct Constants {
  bool transformed = true;
  bool continuous = true;
  bool plain = true;
  bool fill = true;
  bool shadow = true;
  bool glyph = true;
  bool subpixel = true;
  bool image = true;

  // The constants of a batch's pipeline: each class of the set turns its
  // path on, the general class all of them.
  static Constants Of(uint32_t classes, bool continuous);
  // Any path beyond the plain one.
  bool general() const { return transformed || fill || shadow || glyph || subpixel || image; }
};

// Premultiplied RGBA bytes of a frame.
struct Frame {
  int w = 0;
  int h = 0;
  std::vector<uint8_t> rgba;
};

// Draws a scene the way the Metal renderer would: builds it with the given
// builder (whose options the caller sets), hands out textures for its images
// and clip masks, blurs blurred images with the model's passes, and runs the
// batches in order into a frame cleared to the scene's clear colour.
Frame Draw(Builder& builder, const scene::Scene& scene);

// The backdrop passes over a texture, as the host chains them for a blurred
// image: `down` with the given pass, then `blur` along rows and columns.
Texture Down(const Texture& src, const Pass& pass, int w, int h);
Texture Blur(const Texture& src, const Pass& pass, int w, int h);

// One fragment of a single instance drawn with the given constants, at the
// frame pixel centre (x + 0.5, y + 0.5): premultiplied colour and the
// per-channel source alpha. For shader edge cases.
struct Fragment {
  std::array<float, 4> color{};
  std::array<float, 4> alpha{};
  bool covered = false;  // the quad reaches the pixel centre
};
struct Bindings {
  const Texture* maskAtlas = nullptr;
  const Texture* colorAtlas = nullptr;
  const Texture* image = nullptr;
  const Texture* clipMask = nullptr;
  const Texture* stops = nullptr;
  float width = 0;
  float height = 0;
  bool wide = false;
};
Fragment Shade(const Instance& inst, const Constants& k, const Bindings& b, int x, int y);

}  // namespace orvo::gpu::model
