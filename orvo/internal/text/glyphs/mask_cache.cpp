// Caller-rendered masks in the mask atlas: transient slots for masks used in
// one frame, permanent slots for masks asked for again soon after.

#include <mutex>

#include "orvo/internal/scene/atlas.h"
#include "orvo/internal/text/system.h"
#include "orvo/internal/text/system_data.h"

namespace orvo::text {

GlyphImage System::Mask(uint64_t key, base::FunctionRef<MaskPixels()> render) {
  std::lock_guard lock(d_->mu);
  detail::SystemData& d = *d_;
  if (auto kept = d.masks.find(key); kept != d.masks.end()) {
    kept->second.used = d.frame;
    return kept->second.image;
  }
  if (auto placed = d.transient.find(key); placed != d.transient.end()) {
    d.transientUses++;
    return placed->second;
  }
  if (d.outMasks.contains(key)) return {};
  auto seen = d.recent.find(key);
  bool promote = seen != d.recent.end() && seen->second != d.frame;
  MaskPixels mask = render();
  if (mask.W <= 0 || mask.H <= 0) return {};
  // A callback that hands back fewer bytes than its size promises gives no
  // image rather than a read past its buffer.
  if (mask.Pix.size() < static_cast<size_t>(mask.W) * static_cast<size_t>(mask.H)) return {};
  scene::Atlas& atlas = *MaskAtlas;
  scene::Atlas::Slot slot =
      promote ? atlas.Alloc(mask.W, mask.H) : atlas.AllocTransient(mask.W, mask.H);
  if (!slot.OK) {
    d.refuse(/*color=*/false, mask.W, mask.H);
    d.outMasks.insert(key);
    return {};
  }
  atlas.Put(slot.X, slot.Y, mask.W, mask.H, mask.Pix, mask.W);
  GlyphImage image{.OK = true,
                   .X = static_cast<uint16_t>(slot.X),
                   .Y = static_cast<uint16_t>(slot.Y),
                   .W = static_cast<uint16_t>(mask.W),
                   .H = static_cast<uint16_t>(mask.H)};
  if (promote) {
    d.recent.erase(key);
    d.masks[key] = detail::atlasEntry{image, d.frame};
    return image;
  }
  d.transient[key] = image;
  d.recent[key] = d.frame;
  d.transientUses++;
  return image;
}

void System::Unkeep(std::span<const uint64_t> keys) {
  std::lock_guard lock(d_->mu);
  for (uint64_t key : keys) {
    auto kept = d_->masks.find(key);
    if (kept != d_->masks.end() && kept->second.used == d_->frame)
      kept->second.used = d_->frame - 1;
  }
}

uint64_t System::TransientUses() {
  std::lock_guard lock(d_->mu);
  return d_->transientUses;
}

}  // namespace orvo::text
