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
#include <memory>

#include "base/error.h"
#include "orvo/internal/gpu/metal/precompile.h"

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

  // The renderer's state, for the renderer's own files and tests.
  detail::State& state() { return *s_; }

 private:
  explicit Renderer(std::unique_ptr<detail::State> s);

  std::unique_ptr<detail::State> s_;
};

}  // namespace orvo::gpu::metal
