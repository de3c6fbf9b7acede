#include "orvo/ui/pictures/svg_image.h"

#include <atomic>
#include <limits>

namespace orvo::ui {

namespace {

uint64_t nextSVGId() {
  static std::atomic<uint64_t> last{0};
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace

std::pair<float, float> SVG::Size() const {
  if (!rep_) return {0, 0};
  return {rep_->w, rep_->h};
}

base::Result<SVG> ParseSVG(std::string_view bytes) {
  base::Result<svg::Doc> doc = svg::Parse(bytes);
  if (!doc) return base::Fail(doc.error());
  svg::Extent size = doc->Size();
  // A size a float cannot hold would lay out as infinity and place what
  // follows at NaN; such a document has no size, as one with none.
  constexpr double kLargest = std::numeric_limits<float>::max();
  if (!(size.width <= kLargest && size.height <= kLargest)) size = {0, 0};
  return SVG(std::make_shared<const SVG::rep>(SVG::rep{*std::move(doc), nextSVGId(),
                                                       static_cast<float>(size.width),
                                                       static_cast<float>(size.height)}));
}

SVG MustParseSVG(std::string_view bytes) {
  base::Result<SVG> s = ParseSVG(bytes);
  if (!s) base::Fatal("ui: " + s.error().Message());
  return *std::move(s);
}

}  // namespace orvo::ui
