#pragma once

// Pictures of the markdown view's image rows: the caller's loader makes an
// ImageSource for a URL on a background task, once per URL and Options
// value, and the view shows a placeholder until it is there.
//
// Thread contract: imageCache and imageEntry are safe for concurrent use;
// the cache's lock guards the map and each entry's lock its source. No lock
// is held while a loader runs or while the window is asked for a frame.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "orvo/ui/pictures/image_source.h"

namespace orvo::markdown {

// A loaded picture: a bitmap or an SVG picture, as the toolkit's image
// element takes it.
using ImageSource = ui::ImageSource;

// Width / height of a picture whose width and height are both above 0
// (a bitmap's pixel size, an SVG picture's own size), else 0.
float aspectRatio(const ImageSource& src);

struct imageEntry {
  std::mutex mu;
  std::optional<ImageSource>
      src;  // guarded by mu; none until loaded, or for good when the load failed
};

class imageCache {
 public:
  // The entry of a URL and whether this call made it (the caller then
  // starts its one load).
  std::pair<std::shared_ptr<imageEntry>, bool> offer(const std::string& url);

 private:
  std::mutex mu_;
  std::map<std::string, std::shared_ptr<imageEntry>> entries_;  // guarded by mu_
};

}  // namespace orvo::markdown
