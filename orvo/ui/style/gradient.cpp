#include "orvo/ui/style/gradient.h"

#include <utility>

namespace orvo::ui {
namespace {

// Resets g to its defaults but keeps the capacity of its stop list.
template <class G>
void clearKeepingStops(G& g) {
  std::vector<GradientStop> stops = std::move(g.Stops);
  stops.clear();
  g = G{};
  g.Stops = std::move(stops);
}

}  // namespace

void gradients::clear() {
  clearKeepingStops(conic);
  clearKeepingStops(radial);
  clearKeepingStops(borderLinear);
  clearKeepingStops(borderConic);
  border = kBorderPaintColor;
}

}  // namespace orvo::ui
