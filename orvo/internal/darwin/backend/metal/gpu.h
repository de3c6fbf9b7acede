#pragma once

// The window host's GPU renderer on macOS: the Metal renderer on a surface's
// layer, answering the host's optional capabilities. Init installs it; where
// the system has no Metal device, making one fails and the host draws in
// software.
//
// Thread contract: installGPU is called on the main thread; the renderers it
// makes are used on the UI thread.

#include <cstdint>
#include <memory>

#include "base/error.h"
#include "orvo/ui/window/gpu_renderer.h"

namespace orvo::darwin::backend {

// The Metal renderer on the layer as the host's GPU renderer.
base::Result<std::unique_ptr<ui::gpuRenderer>> newMetalRenderer(uintptr_t layer);
// Makes newMetalRenderer the platform's GPU constructor.
void installGPU();

}  // namespace orvo::darwin::backend
