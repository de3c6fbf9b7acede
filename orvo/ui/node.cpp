#include "orvo/ui/node.h"

#include <utility>

namespace orvo::ui {

void resetNode(node& n) {
  std::vector<shadow> shadows = std::move(n.shadows);
  std::vector<scene::Rect> frags = std::move(n.frags);
  std::vector<Track> cols = std::move(n.cols);
  std::vector<Track> rows = std::move(n.rows);
  shadows.clear();
  frags.clear();
  cols.clear();
  rows.clear();
  n = node{};
  n.shadows = std::move(shadows);
  n.frags = std::move(frags);
  n.cols = std::move(cols);
  n.rows = std::move(rows);
}

}  // namespace orvo::ui
