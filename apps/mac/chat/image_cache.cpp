// The two picture caches of conversations and their shared budget: thumbnails
// load in the background and land only in the entry that asked, by its
// request number, unless the budget dropped it meanwhile.

#include <algorithm>
#include <vector>

#include "apps/mac/chat/session_image.h"
#include "apps/mac/chat/thumbnails.h"
#include "apps/mac/shell/app.h"

namespace kuvo::mac {
namespace {

constexpr int kShortSideMaxPixels = 768000;

int64_t decodedBytes(const sessionImage& img) {
  auto [w, h] = img.bitmap.Size();
  return int64_t{w} * h * 4;
}

}  // namespace

void App::loadThumb(const std::shared_ptr<sessionImage>& img) {
  uint64_t request = ++img->request;
  std::weak_ptr<sessionImage> weak = img;
  run([this, weak, request, load = img->load, boxX = img->boxX, boxY = img->boxY, ctx = context()] {
    base::Result<std::string> bytes =
        load ? load(ctx) : base::Result<std::string>(base::Fail(base::Error::New("no loader")));
    base::Result<orvo::ui::Bitmap> thumb = base::Fail(bytes ? base::Error() : bytes.error());
    if (bytes) {
      if (boxX == 0 && boxY > 0) {
        thumb = queuedThumbnailShort(*bytes, boxY, kShortSideMaxPixels);
      } else if (boxX > 0) {
        thumb = queuedThumbnailIn(*bytes, boxX, boxY);
      } else {
        thumb = queuedThumbnailIn(*bytes, 440, 320);
      }
    }
    uiUpdate([this, weak, request, thumb = std::move(thumb)] {
      std::shared_ptr<sessionImage> img = weak.lock();
      if (img == nullptr || img->trimmed || img->request != request) return;
      img->bitmap = thumb ? *thumb : orvo::ui::Bitmap();
      img->failed = !thumb;
      trimImages();
    });
  });
}

void App::trimImages() {
  struct held {
    std::map<std::string, std::shared_ptr<sessionImage>>* cache;
    std::string key;
    std::shared_ptr<sessionImage> img;
    int64_t bytes;
  };
  std::vector<held> all;
  int64_t total = 0;
  for (auto* cache : {&sessionImages, &attachmentThumbs}) {
    for (const auto& [key, img] : *cache) {
      if (!img->bitmap) continue;
      all.push_back({cache, key, img, decodedBytes(*img)});
      total += all.back().bytes;
    }
  }
  if (total <= kImageBudgetBytes) return;
  std::stable_sort(all.begin(), all.end(),
                   [](const held& a, const held& b) { return a.img->used < b.img->used; });
  for (const held& h : all) {
    if (total <= kImageBudgetBytes) break;
    // Pictures drawn in the latest frame stay, even over the budget.
    if (h.img->used >= static_cast<uint64_t>(imageFrame)) break;
    h.img->trimmed = true;
    h.cache->erase(h.key);
    total -= h.bytes;
  }
}

}  // namespace kuvo::mac
