#include "orvo/ui/node.h"

#include <utility>

namespace orvo::ui {

void resetNode(node& n) {
  std::vector<shadow> shadows = std::move(n.shadows);
  std::vector<scene::Rect> frags = std::move(n.frags);
  shadows.clear();
  frags.clear();
  n = node{};
  n.shadows = std::move(shadows);
  n.frags = std::move(frags);
}

}  // namespace orvo::ui
