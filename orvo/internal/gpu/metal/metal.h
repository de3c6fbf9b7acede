#pragma once

// The Metal renderer of one window layer: it makes its own CAMetalLayer as a
// sublayer of the window's layer, its device objects, and render pipelines:
// a general one per target format and blend mode, and pipelines specialised
// by instance class that a worker builds in the background and that are
// shared by every renderer on the same device.
//
//   base::Result<std::unique_ptr<metal::Renderer>> r = metal::Renderer::New(native.Layer);
//   if (!r) drawInSoftware();  // "metal: no Metal device" on this machine
//
// Thread contract: the renderer is used on the UI thread; its worker only
// builds pipelines. Destroying it stops the worker and releases everything.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/error.h"
#include "orvo/internal/gpu/metal/precompile.h"

namespace orvo::scene {
struct Scene;
}

namespace orvo::gpu::metal {

namespace detail {
struct State;
}

class Renderer {
 public:
  // A renderer on the layer (a CALayer); "metal: no layer" for 0, or the
  // first error of loading the frameworks, the device or the layer.
  static base::Result<std::unique_ptr<Renderer>> New(uintptr_t layer);
  // The same with another precompiled library (tests).
  static base::Result<std::unique_ptr<Renderer>> New(uintptr_t layer, const Precompiled& library);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Draws and presents the scene: nothing when it is empty or unchanged,
  // else whole or over the damage the drawable missed. After a failed frame
  // every call answers "metal: a frame failed: ...".
  base::Error Render(const scene::Scene& sc);
  // True when no frame is parked waiting for a drawable; else wake is kept
  // and called once that frame is presented or dropped.
  bool Ready(std::function<void()> wake);
  // The host's way to run work on the UI thread; with it, drawables are
  // fetched ahead and frames presented asynchronously.
  void SetPost(std::function<void(std::function<void()>)> post);
  // Whether frames are now drawn in extended-sRGB wide colour.
  bool SetWide(bool on);
  // The last frame, for frame statistics.
  std::string FrameInfo();
  // Forgets the damage state; the next frame is drawn whole.
  void Invalidate();

  // The renderer's state, for the renderer's own files and tests.
  detail::State& state() { return *s_; }

 private:
  explicit Renderer(std::unique_ptr<detail::State> s);

  std::unique_ptr<detail::State> s_;
};

}  // namespace orvo::gpu::metal
