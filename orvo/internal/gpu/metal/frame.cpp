// The frame's GPU objects and its slots: at most two frames are in flight,
// and a frame reuses a slot's buffers only once that slot's last command
// buffer has completed.

#include "orvo/internal/gpu/metal/state.h"

namespace orvo::gpu::metal::detail {
namespace {

constexpr Word kFilterLinear = 1;
// MTLCommandBufferStatusError.
constexpr Word kStatusError = 5;

}  // namespace

base::Error initGPU(State& s) {
  if (s.queue != 0) return {};
  s.queue = send(s.device, "newCommandQueue");
  if (s.queue == 0) return base::Error::New("metal: no command queue");
  Id desc = send(darwin::classNamed("MTLSamplerDescriptor"), "new");
  send(desc, "setMinFilter:", kFilterLinear);
  send(desc, "setMagFilter:", kFilterLinear);
  s.sampler = send(s.device, "newSamplerStateWithDescriptor:", desc);
  release(&desc);
  const uint32_t transparent = 0;
  s.empty = newTexture(s, 1, 1, kFormatRGBA8, kUsageShaderRead, &transparent, sizeof transparent);
  if (s.sampler != 0 && s.empty != 0) return {};
  release(&s.empty);
  release(&s.sampler);
  release(&s.queue);
  return base::Error::New("metal: cannot create a texture");
}

void waitSlot(State& s, int slot) {
  Id& cb = s.inflight[slot];
  if (cb == 0) return;
  send(cb, "waitUntilCompleted");
  if (send(cb, "status") == kStatusError && !s.err) {
    s.err = base::Errorf("metal: a frame failed: {}", describe(send(cb, "error")));
  }
  release(&cb);
}

void storeInSlot(State& s, Id commandBuffer) {
  release(&s.inflight[s.inUse]);
  s.inflight[s.inUse] = darwin::retain(commandBuffer);
  s.slot = (s.inUse + 1) % kSlots;
}

}  // namespace orvo::gpu::metal::detail
