// Room-making: when a paint ran out of atlas room, each full atlas keeps only
// what the frame uses, grows to at least twice the room wanted and repacks;
// clearing it is the last resort. The frame is then painted again.

#include <algorithm>
#include <mutex>
#include <vector>

#include "orvo/internal/scene/atlas.h"
#include "orvo/internal/scene/geometry.h"
#include "orvo/internal/text/system.h"
#include "orvo/internal/text/system_data.h"

namespace orvo::text {
namespace detail {
namespace {

bool inColor(const GlyphImage& image) { return image.Colored || image.Subpixel; }

int64_t paddedArea(const GlyphImage& image) {
  return static_cast<int64_t>(image.W + 1) * (image.H + 1);
}

}  // namespace

void SystemData::makeRoom(bool color, int64_t wanted, int minW, int minH, bool grow) {
  scene::Atlas& atlas = color ? *owner->ColorAtlas : *owner->MaskAtlas;
  std::vector<GlyphImage*> kept;
  if (!color) {
    for (const auto& [key, image] : transient) wanted += paddedArea(image);
    transient.clear();
    atlas.ResetTransient();
    std::erase_if(masks, [&](const auto& kv) { return kv.second.used != frame; });
    for (auto& [key, entry] : masks) kept.push_back(&entry.image);
  }
  // Negative entries hold no room and stay.
  auto inThisAtlas = [color](const atlasEntry& entry) {
    return entry.image.OK && inColor(entry.image) == color;
  };
  std::erase_if(glyphs,
                [&](const auto& kv) { return inThisAtlas(kv.second) && kv.second.used != frame; });
  for (auto& [key, entry] : glyphs) {
    if (inThisAtlas(entry)) kept.push_back(&entry.image);
  }
  std::erase_if(runs,
                [&](const auto& kv) { return inThisAtlas(kv.second) && kv.second.used != frame; });
  for (auto& [key, entry] : runs) {
    if (inThisAtlas(entry)) kept.push_back(&entry.image);
  }
  std::vector<scene::IRect> live;
  live.reserve(kept.size());
  for (const GlyphImage* image : kept) {
    wanted += paddedArea(*image);
    live.push_back(scene::IRect{{image->X, image->Y}, {image->X + image->W, image->Y + image->H}});
  }
  if (grow) atlas.Grow();
  while (static_cast<int64_t>(atlas.W) * atlas.H < 2 * wanted || atlas.W < minW || atlas.H < minH) {
    if (!atlas.Grow()) break;
  }
  if (std::optional<std::vector<scene::IPoint>> moved = atlas.Repack(live)) {
    for (size_t i = 0; i < kept.size(); ++i) {
      kept[i]->X = static_cast<uint16_t>((*moved)[i].X);
      kept[i]->Y = static_cast<uint16_t>((*moved)[i].Y);
    }
    return;
  }
  atlas.Reset();
  std::erase_if(glyphs, [&](const auto& kv) { return inThisAtlas(kv.second); });
  std::erase_if(runs, [&](const auto& kv) { return inThisAtlas(kv.second); });
  if (!color) masks.clear();
}

}  // namespace detail

void System::MakeRoom() {
  std::lock_guard lock(d_->mu);
  detail::SystemData& d = *d_;
  d.rooms++;
  // Kept images are dropped and the rest packed anew.
  if (d.full[0] || d.full[1]) d.glyphEpoch++;
  for (bool color : {false, true}) {
    int i = color ? 1 : 0;
    if (!d.full[i]) continue;
    d.makeRoom(color, d.want[i], d.wantSize[i].first, d.wantSize[i].second, /*grow=*/d.rooms > 1);
  }
  d.clearRefusals();
}

}  // namespace orvo::text
