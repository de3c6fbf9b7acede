/*
 * Returns a node to its defaults while keeping its lists' storage, by moving the lists out before
 * the assignment and back after it.
 */
#include "orvo/ui/node.h"

#include <utility>

namespace orvo::ui {

void resetNode(node& n) {
  std::vector<shadow> shadows = std::move(n.shadows);
  std::vector<scene::Rect> frags = std::move(n.frags);
  std::vector<GradientStop> stops = std::move(n.grad.Stops);
  std::unique_ptr<gradients> grads = std::move(n.grads);
  // Clearing drops the elements but keeps the capacity.
  shadows.clear();
  frags.clear();
  stops.clear();
  if (grads != nullptr) grads->clear();
  n = node{};
  n.shadows = std::move(shadows);
  n.frags = std::move(frags);
  n.grad.Stops = std::move(stops);
  n.grads = std::move(grads);
}

}  // namespace orvo::ui
