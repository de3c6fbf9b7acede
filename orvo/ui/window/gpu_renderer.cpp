/*
 * Holds one process-wide renderer constructor behind a mutex. Both are built on first use, so
 * installing one during static initialisation works.
 */
#include "orvo/ui/window/gpu_renderer.h"

#include <mutex>

namespace orvo::ui {
namespace {

std::mutex& constructorMu() {
  static std::mutex mu;
  return mu;
}

gpuConstructor& installed() {
  static gpuConstructor make;  // guarded by constructorMu
  return make;
}

}  // namespace

base::Result<std::unique_ptr<gpuRenderer>> NewGPURenderer(const platform::SurfaceNative& native) {
  if (native.Layer == 0) return base::Fail(base::Error::New("the surface has no layer"));
  // Copied out so that it runs unlocked: a constructor may itself call SetGPUConstructor without
  // deadlock.
  gpuConstructor make;
  {
    std::lock_guard lock(constructorMu());
    make = installed();
  }
  if (!make)
    return base::Fail(base::Error::New("the GPU renderer is not available on this system"));
  return make(native);
}

void SetGPUConstructor(gpuConstructor make) {
  std::lock_guard lock(constructorMu());
  installed() = std::move(make);
}

}  // namespace orvo::ui
