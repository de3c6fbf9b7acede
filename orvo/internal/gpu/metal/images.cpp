// GPU copies of the scene's images, keyed by image id: uploaded when first
// drawn, rewritten when their version moves (after both frame slots are
// done with them), and kept as they are while the owner has dropped the
// pixels.

#include "orvo/internal/gpu/metal/state.h"

namespace orvo::gpu::metal::detail {
namespace {

// Metal's MTLRegion, passed by value.
struct imageRegion {
  Word x, y, z;
  Word width, height, depth;
};

// The image's pixels when there are enough for its size; null otherwise.
const uint8_t* pixelsOf(scene::Image& image) {
  if (image.W <= 0 || image.H <= 0) return nullptr;
  const std::vector<uint8_t>& pix = image.Pixels();
  if (pix.size() < size_t(image.W) * size_t(image.H) * 4) return nullptr;
  return pix.data();
}

}  // namespace

Id imageTexture(State& s, scene::Image& image) {
  if (image.Scene) return canvasTextureOf(s, image);
  auto it = s.images.find(image.ID());
  if (it == s.images.end()) {
    const uint8_t* pix = pixelsOf(image);
    if (pix == nullptr) return 0;
    Id tex =
        newTexture(s, image.W, image.H, kFormatRGBA8, kUsageShaderRead, pix, size_t(image.W) * 4);
    if (tex == 0) return 0;
    it = s.images.emplace(image.ID(), texture{tex, image.W, image.H, 0, image.Version(), 0}).first;
    image.Uploaded();
  } else if (texture& t = it->second; t.w != image.W || t.h != image.H) {
    if (const uint8_t* pix = pixelsOf(image)) {
      Id tex =
          newTexture(s, image.W, image.H, kFormatRGBA8, kUsageShaderRead, pix, size_t(image.W) * 4);
      if (tex != 0) {
        release(&t.tex);
        t = texture{tex, image.W, image.H, 0, image.Version(), t.lastFrame};
        image.Uploaded();
      }
    }
  } else if (t.ver != image.Version()) {
    if (const uint8_t* pix = pixelsOf(image)) {
      for (int slot = 0; slot < kSlots; slot++) waitSlot(s, slot);
      darwin::sendTyped<void(imageRegion, Word, const void*, Word)>(
          t.tex, "replaceRegion:mipmapLevel:withBytes:bytesPerRow:",
          imageRegion{0, 0, 0, Word(image.W), Word(image.H), 1}, Word{0}, pix, Word(image.W) * 4);
      t.ver = image.Version();
      image.Uploaded();
    }
  }
  it->second.lastFrame = s.frame;
  return it->second.tex;
}

void sweep(State& s) {
  constexpr uint64_t kIdleFrames = 240;
  for (auto it = s.images.begin(); it != s.images.end();) {
    if (s.frame - it->second.lastFrame <= kIdleFrames) {
      ++it;
      continue;
    }
    release(&it->second.tex);
    it = s.images.erase(it);
  }
  for (auto it = s.canvases.begin(); it != s.canvases.end();) {
    std::shared_ptr<scene::Image> canvas = it->second.canvas.lock();
    if (canvas && !(canvas->Transient && it->second.tex.lastFrame != s.frame)) {
      ++it;
      continue;
    }
    release(&it->second.tex.tex);
    releaseDrawState(*it->second.draw);
    it = s.canvases.erase(it);
  }
}

void releaseImages(State& s) {
  for (auto& [id, t] : s.images) release(&t.tex);
  s.images.clear();
}

}  // namespace orvo::gpu::metal::detail
