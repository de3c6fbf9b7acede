/*
 * Computes a loaded picture's aspect ratio and hands out one shared entry per URL, telling the
 * first asker that it has to start the load.
 */
#include "orvo/ui/markdown/images.h"

namespace orvo::markdown {

float aspectRatio(const ImageSource& src) {
  float w = 0;
  float h = 0;
  if (const ui::Bitmap* b = std::get_if<ui::Bitmap>(&src)) {
    const auto [pw, ph] = b->Size();
    w = static_cast<float>(pw);
    h = static_cast<float>(ph);
  } else {
    std::tie(w, h) = std::get<ui::SVG>(src).Size();
  }
  return w > 0 && h > 0 ? w / h : 0;
}

std::pair<std::shared_ptr<imageEntry>, bool> imageCache::offer(const std::string& url) {
  std::lock_guard<std::mutex> lock(mu_);
  // try_emplace leaves an existing entry untouched, so later callers share it and get false.
  auto [it, made] = entries_.try_emplace(url);
  if (made) it->second = std::make_shared<imageEntry>();
  return {it->second, made};
}

}  // namespace orvo::markdown
