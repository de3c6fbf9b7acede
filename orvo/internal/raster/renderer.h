#pragma once

// The software renderer: draws a Scene (the display list) into 8-bit pixels
// in memory with the same coverage and blending rules as the GPU shader
// program, so a window looks the same whichever draws it. The window host
// draws with a Renderer when the GPU renderer is missing or fails:
//
//   raster::Renderer r;                    // one per window
//   auto damage = r.Render(scene);         // per frame
//   present(r.Image(), damage);            // B, G, R, A premultiplied
//   ...
//   r.Release();                           // after 2 s idle, or on detach
//
// A Renderer keeps the last frame and draws only the rectangles that changed
// (all of it when they cover half the frame or more, or the size changed).
// Bands of rows are drawn in parallel by the caller and up to 7 pooled
// workers shared by the whole process; Render returns when all are done.
// Nothing here fails: degenerate ops draw nothing, and a frame whose memory
// cannot be had stays 0 x 0.
//
// Thread contract: a Renderer is used by one thread at a time (the UI
// thread). Effect programs (EffectPixels::Color) are called from several
// workers at once. Images and atlases the scene points at are only read,
// except that canvases are redrawn and dropped pixels restored, on the
// calling thread.

#include <memory>
#include <span>
#include <vector>

#include "orvo/internal/raster/image.h"
#include "orvo/internal/scene/damage.h"
#include "orvo/internal/scene/scene.h"

namespace orvo::raster {

namespace detail {
class drawer;
}

class Renderer {
 public:
  Renderer();
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Draws the scene (its canvases first) into Image() and returns the
  // rectangles that changed; the list stays valid until the next call.
  std::span<const scene::IRect> Render(const scene::Scene& scene);
  // The next Render draws the whole frame.
  void Invalidate();
  // Frees the frame memory and forgets everything; the next Render
  // allocates and draws whole.
  void Release();
  // The frame buffer: the last scene's size, valid until the next Render or
  // Release.
  const raster::Image& Image() const { return image_; }

  // Fixes the number of workers (1 to 8) of every run, whatever the size of
  // the work and the processors; 0 restores the automatic count. For tests
  // and benchmarks; the output is the same either way.
  void SetWorkers(int n);

 private:
  bool whole(const scene::Scene& scene);

  raster::Image image_;
  std::unique_ptr<detail::drawer> d_;
  scene::Differ diff_;
  std::vector<scene::IRect> damage_;
  int workers_ = 0;
};

// Draws the whole scene (its canvases first) into dst, with no state kept.
// dst is not cleared first except by the scene's clear colour.
void Render(Image* dst, const scene::Scene& scene);

}  // namespace orvo::raster
