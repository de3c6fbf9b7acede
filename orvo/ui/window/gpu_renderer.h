#pragma once

// The GPU renderer as the window host sees it: a small interface with
// optional capabilities that the host finds by testing the value's type, and
// the constructor that makes one for a surface's native handles.
//
// On macOS the renderer is Metal on the surface's layer; where no GPU
// renderer can be made (no layer, no device) the constructor fails and the
// window is drawn by the software renderer. A program (or a test) installs
// the renderer its platform has with SetGPUConstructor.
//
// Thread contract: a renderer is used on the UI thread; a displayWaiter may
// call its wake callback from any thread.

#include <functional>
#include <memory>
#include <string>

#include "base/error.h"
#include "orvo/internal/platform/surface.h"

namespace orvo::scene {
struct Scene;
}

namespace orvo::ui {

// A GPU renderer bound to one surface.
class gpuRenderer {
 public:
  virtual ~gpuRenderer() = default;
  // Gives back the renderer's resources; the host forgets it afterwards.
  virtual void Release() = 0;
  // Draws and presents one display list.
  virtual base::Error Render(const scene::Scene& displayList) = 0;
};

// True when a new frame can be drawn now; false when not yet, in which case
// the waiter keeps wake and calls it once (from any thread) when it can.
class displayWaiter {
 public:
  virtual ~displayWaiter() = default;
  virtual bool Ready(std::function<void()> wake) = 0;
};

// Switches wide-colour output; answers whether it is now on.
class wideRenderer {
 public:
  virtual ~wideRenderer() = default;
  virtual bool SetWide(bool on) = 0;
};

// Forgets retained drawing, so the next frame is drawn whole.
class invalidator {
 public:
  virtual ~invalidator() = default;
  virtual void Invalidate() = 0;
};

// A GPU renderer that may be running in software.
class softwareReporter {
 public:
  virtual ~softwareReporter() = default;
  virtual bool Software() = 0;
};

// A short description of the last frame, for slow-frame logs.
class frameInformer {
 public:
  virtual ~frameInformer() = default;
  virtual std::string FrameInfo() = 0;
};

// Takes the connection's post, so that work finished on the renderer's own
// threads comes back to the UI thread.
class postTaker {
 public:
  virtual ~postTaker() = default;
  virtual void SetPost(std::function<void(std::function<void()>)> post) = 0;
};

// The capability C of a renderer, or null.
template <class C>
C* rendererCapability(gpuRenderer* r) {
  return dynamic_cast<C*>(r);
}

// Makes a GPU renderer for a surface's native handles.
using gpuConstructor = std::function<base::Result<std::unique_ptr<gpuRenderer>>(
    const platform::SurfaceNative& native)>;

// The renderer of the platform: with a layer, the installed constructor;
// without one, the error "the surface has no layer". Until a platform
// renderer is installed, making one on a layer fails with "the GPU renderer
// is not available on this system".
base::Result<std::unique_ptr<gpuRenderer>> NewGPURenderer(const platform::SurfaceNative& native);
// Installs the platform's constructor for layers; null removes it.
void SetGPUConstructor(gpuConstructor make);

}  // namespace orvo::ui
