/*
 * Wraps the Metal renderer as the window host's GPU renderer and registers the function that makes
 * it. A constructor call takes the surface's layer to newMetalRenderer, which passes on the
 * renderer's error or returns a wrapper that owns the renderer. Release empties the wrapper but
 * leaves it callable, so the forwarding methods check for null first.
 */
#include "orvo/internal/darwin/backend/metal/gpu.h"

#include <utility>

#include "orvo/internal/gpu/metal/metal.h"

namespace orvo::darwin::backend {
namespace {

class metalRenderer final : public ui::gpuRenderer,
                            public ui::displayWaiter,
                            public ui::wideRenderer,
                            public ui::invalidator,
                            public ui::softwareReporter,
                            public ui::frameInformer,
                            public ui::postTaker {
 public:
  explicit metalRenderer(std::unique_ptr<gpu::metal::Renderer> r) : r_(std::move(r)) {}

  void Release() override { r_.reset(); }
  base::Error Render(const scene::Scene& displayList) override {
    if (r_ == nullptr) return base::Error::New("metal: the renderer was released");
    return r_->Render(displayList);
  }
  // Once the renderer is gone this answers true and drops wake, so a caller need not wait for a
  // call that nobody would make.
  bool Ready(std::function<void()> wake) override {
    return r_ == nullptr || r_->Ready(std::move(wake));
  }
  bool SetWide(bool on) override { return r_ != nullptr && r_->SetWide(on); }
  void Invalidate() override {
    if (r_ != nullptr) r_->Invalidate();
  }
  // Metal draws on the GPU; a renderer that cannot is never made.
  bool Software() override { return false; }
  std::string FrameInfo() override { return r_ == nullptr ? "" : r_->FrameInfo(); }
  void SetPost(std::function<void(std::function<void()>)> post) override {
    if (r_ != nullptr) r_->SetPost(std::move(post));
  }

 private:
  std::unique_ptr<gpu::metal::Renderer> r_;
};

}  // namespace

base::Result<std::unique_ptr<ui::gpuRenderer>> newMetalRenderer(uintptr_t layer) {
  // A failure, such as a missing Metal device, goes back as the renderer's own error, unchanged.
  base::Result<std::unique_ptr<gpu::metal::Renderer>> made = gpu::metal::Renderer::New(layer);
  if (!made) return base::Fail(made.error());
  return std::unique_ptr<ui::gpuRenderer>(std::make_unique<metalRenderer>(std::move(*made)));
}

void installGPU() {
  ui::SetGPUConstructor(
      [](const platform::SurfaceNative& native) { return newMetalRenderer(native.Layer); });
}

}  // namespace orvo::darwin::backend
