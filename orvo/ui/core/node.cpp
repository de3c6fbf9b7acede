#include "orvo/ui/core/node.h"

#include <memory>
#include <utility>

namespace orvo::ui {

const nodeRare node::kNoRare;
const nodeExtra node::kNoExtra;

nodeRare& node::more() {
  if (rareBlock == nullptr) rareBlock = std::make_unique<nodeRare>();
  rareSet = true;
  return *rareBlock;
}

nodeExtra& node::moreExtra() {
  if (extraBlock == nullptr) extraBlock = std::make_unique<nodeExtra>();
  extraSet = true;
  return *extraBlock;
}

void nodeExtra::clear() {
  std::vector<GradientStop> stops = std::move(grad.Stops);
  std::unique_ptr<gradients> kept = std::move(grads);
  std::vector<scene::Rect> keptFrags = std::move(frags);
  std::vector<Track> keptCols = std::move(cols);
  std::vector<Track> keptRows = std::move(rows);
  stops.clear();
  if (kept != nullptr) kept->clear();
  keptFrags.clear();
  keptCols.clear();
  keptRows.clear();
  // As for the node (resetNode): constructing in place writes each field
  // once, where assigning a fresh block would build it and move it across.
  std::destroy_at(this);
  std::construct_at(this);
  grad.Stops = std::move(stops);
  grads = std::move(kept);
  frags = std::move(keptFrags);
  cols = std::move(keptCols);
  rows = std::move(keptRows);
}

void resetNode(node& n) {
  std::vector<shadow> shadows = std::move(n.shadows);
  std::vector<Span> spans = std::move(n.spans);
  std::unique_ptr<clipping> clips = std::move(n.clipSettings);
  std::unique_ptr<nodeRare> rare = std::move(n.rareBlock);
  // Only a slot whose element wrote the block pays for clearing it.
  if (rare != nullptr && n.rareSet) {
    std::destroy_at(rare.get());
    std::construct_at(rare.get());
  }
  std::unique_ptr<nodeExtra> extra = std::move(n.extraBlock);
  if (extra != nullptr && n.extraSet) extra->clear();
  shadows.clear();
  spans.clear();
  if (clips != nullptr) clips->clear();
  // Destroying and constructing in place writes every field once; assigning
  // a fresh record would build a temporary and move each field across.
  std::destroy_at(&n);
  std::construct_at(&n);
  n.shadows = std::move(shadows);
  n.spans = std::move(spans);
  n.clipSettings = std::move(clips);
  n.rareBlock = std::move(rare);
  n.extraBlock = std::move(extra);
}

}  // namespace orvo::ui
