// The per-frame buffers of a draw state: instances in a shared buffer per
// slot that grows by half again, never below 1024 instances, and gradient
// stops in a texture 1024 texels wide per slot.

#include <cstring>

#include "orvo/internal/gpu/metal/state.h"

namespace orvo::gpu::metal::detail {
namespace {

constexpr Word kFormatRGBA32Float = 125;
constexpr Word kStorageShared = 0;
constexpr size_t kMinInstances = 1024;
constexpr size_t kStopTexelBytes = 16;

// Metal's MTLRegion, passed by value.
struct region {
  // Origin comes first, then size, in the order Metal expects; the struct is passed by value, so
  // the order and width of the fields must stay.
  Word x, y, z;
  Word width, height, depth;
};

}  // namespace

// Returns 0 on failure. The caller owns the texture, as with any Objective-C method whose name
// begins with new, and null pixels leave its contents unset.
Id newTexture(State& s, int width, int height, Word format, Word usage, const void* pixels,
              size_t bytesPerRow) {
  Id desc = send(darwin::classNamed("MTLTextureDescriptor"),
                 "texture2DDescriptorWithPixelFormat:width:height:mipmapped:", format, Word(width),
                 Word(height), false);
  send(desc, "setUsage:", usage);
  if (usage == kUsageRenderTarget) send(desc, "setStorageMode:", Word{1});
  Id tex = send(s.device, "newTextureWithDescriptor:", desc);
  if (tex != 0 && pixels != nullptr) {
    darwin::sendTyped<void(region, Word, const void*, Word)>(
        tex, "replaceRegion:mipmapLevel:withBytes:bytesPerRow:",
        region{0, 0, 0, Word(width), Word(height), 1}, Word{0}, pixels, Word(bytesPerRow));
  }
  return tex;
}

base::Error fitInstances(State& s, drawState& d) {
  const int slot = s.inUse;
  const size_t count = d.b.Instances.size();
  // Each slot has its own capacity, so a slot grows only when its own turn comes with too many
  // instances.
  if (d.instCaps[slot] < count) {
    release(&d.instBufs[slot]);
    // Zeroed before the attempt, so a failed allocation leaves no stale capacity and the next call
    // tries again.
    d.instCaps[slot] = 0;
    // Up to 682 instances get the minimum of 1024; 1000 get room for 1500.
    size_t cap = 3 * count < 2 * kMinInstances ? kMinInstances : 3 * count / 2;
    d.instBufs[slot] = send(s.device, "newBufferWithLength:options:", Word(cap * sizeof(Instance)),
                            kStorageShared);
    if (d.instBufs[slot] == 0) return base::Error::New("metal: cannot create the instance buffer");
    d.instCaps[slot] = cap;
  }
  // With no instances the slot may have no buffer at all, so there is nothing to copy into.
  if (count > 0) {
    void* contents = reinterpret_cast<void*>(send(d.instBufs[slot], "contents"));
    std::memcpy(contents, d.b.Instances.data(), count * sizeof(Instance));
  }
  return {};
}

// Stops are packed four floats to a texel. stopsTex is cleared first and set last, so it stays 0
// when there are no stops or the texture cannot be made.
base::Error syncStops(State& s, drawState& d) {
  s.stopsTex = 0;
  const std::vector<float>& stops = d.b.Stops;
  if (stops.size() < 4) return {};
  const size_t width = Builder::kStopsWidth;
  const size_t texels = stops.size() / 4;
  // Rounds up to whole rows: at a width of 1024, 1025 texels need 2 rows.
  const size_t rows = (texels + width - 1) / width;
  Id& tex = d.stops[s.inUse];
  // A taller texture is reused, since only its first rows are written.
  if (tex != 0 && (send(tex, "width") != width || send(tex, "height") < rows)) release(&tex);
  if (tex == 0) {
    tex = newTexture(s, int(width), int(rows), kFormatRGBA32Float, kUsageShaderRead, nullptr, 0);
    if (tex == 0)
      return base::Error::New("metal: cannot create the texture of the stops of gradients");
  }
  // The upload reads whole rows, so the last one is padded with zeros; uploading straight from
  // stops would read past its end.
  d.stopRows.assign(rows * width * 4, 0);
  std::memcpy(d.stopRows.data(), stops.data(), texels * 4 * sizeof(float));
  darwin::sendTyped<void(region, Word, const void*, Word)>(
      tex, "replaceRegion:mipmapLevel:withBytes:bytesPerRow:", region{0, 0, 0, width, rows, 1},
      Word{0}, d.stopRows.data(), Word(width * kStopTexelBytes));
  s.stopsTex = tex;
  return {};
}

void releaseDrawState(drawState& d) {
  for (Id& buf : d.instBufs) release(&buf);
  for (Id& tex : d.stops) release(&tex);
  // The capacities must go along with the buffers, or fitInstances would take a released slot for
  // one that is big enough.
  d.instCaps = {};
  d.pipes.clear();
  d.b.Release();
  // Set after Release, so both flags hold whatever Release does to the builder.
  d.b.Classes = true;
  d.b.Opaque = true;
}

}  // namespace orvo::gpu::metal::detail
