// The full-window image viewer's state: the picture shown (its thumbnail
// first, then the full picture once decoded), the set it steps through and
// the full-size load, whose result lands only while it is still wanted.

#include "apps/mac/chat/image_viewer.h"

#include <algorithm>
#include <utility>

#include "apps/mac/shell/app.h"
#include "orvo/app.h"
#include "orvo/system/clipboard.h"

namespace kuvo::mac {

base::Result<void> writeClipboardPNG(std::string_view png) {
  return orvo::App().Clipboard().WriteImage(png);
}

void App::showImages(std::vector<std::shared_ptr<sessionImage>> images, size_t index) {
  imageSet.clear();
  if (index >= images.size() || images[index] == nullptr) return;
  const sessionImage& chosen = *images[index];
  imageShown = chosen.bitmap;
  imageOpen = true;
  imageLoad = chosen.load;
  imageZoom = {};
  loadFullImage();
  if (images.size() >= 2) {
    imageSet = std::move(images);
    imageAt = index;
  }
}

void App::stepImage(int delta) {
  auto at = static_cast<int64_t>(imageAt) + delta;
  if (at < 0 || at >= static_cast<int64_t>(imageSet.size())) return;
  showImages(imageSet, static_cast<size_t>(at));
}

void App::loadFullImage() {
  if (!imageLoad) {
    imageFull = 0;
    return;
  }
  imageFull = kFullLoading;
  uint64_t request = ++imageRequest;
  // The shown picture's identity: the result is for it only. Holding it
  // keeps its address from being reused meanwhile.
  std::shared_ptr<orvo::scene::Image> shown = imageShown.img();
  run([this, load = imageLoad, request, shown, ctx = context()] {
    base::Result<std::string> bytes = load(ctx);
    base::Result<orvo::ui::Bitmap> full =
        bytes ? orvo::ui::DecodeBitmap(std::move(*bytes)) : base::Fail(bytes.error());
    if (!full) log.Warn("full image", "err", full.error().Message());
    uiUpdate([this, request, shown, full = std::move(full)] {
      if (!imageOpen || request != imageRequest || imageShown.img() != shown) return;
      if (!full) {
        imageFull = kFullFailed;
        return;
      }
      int oldWidth = imageShown.Size().first;
      int newWidth = std::max(full->Size().first, 1);
      imageShown = *full;
      imageFull = 0;
      if (imageZoom.scale != 0) {
        imageZoom.scale *= static_cast<float>(oldWidth) / static_cast<float>(newWidth);
      }
    });
  });
}

}  // namespace kuvo::mac
