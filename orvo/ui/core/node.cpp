#include "orvo/ui/core/node.h"

#include <memory>
#include <utility>

namespace orvo::ui {

const nodeRare node::kNoRare;
const nodeExtra node::kNoExtra;
const std::vector<shadow> node::kNoShadows;

std::vector<shadow>& node::moreShadows() {
  if (shadowBlock == nullptr) shadowBlock = std::make_unique<std::vector<shadow>>();
  // What the slot's element of an earlier pass left goes now rather than at
  // the reset, which then touches nothing of the list.
  if (!shadowsSet) shadowBlock->clear();
  shadowsSet = true;
  return *shadowBlock;
}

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
  std::unique_ptr<clipping> keptClips = std::move(clipSettings);
  stops.clear();
  if (kept != nullptr) kept->clear();
  keptFrags.clear();
  keptCols.clear();
  keptRows.clear();
  if (keptClips != nullptr) keptClips->clear();
  // As for the node (resetNode): constructing in place writes each field
  // once, where assigning a fresh block would build it and move it across.
  std::destroy_at(this);
  std::construct_at(this);
  grad.Stops = std::move(stops);
  grads = std::move(kept);
  frags = std::move(keptFrags);
  cols = std::move(keptCols);
  rows = std::move(keptRows);
  clipSettings = std::move(keptClips);
}

void resetNode(node& n) {
  std::vector<Span> spans = std::move(n.spans);
  std::unique_ptr<nodeRare> rare = std::move(n.rareBlock);
  // Only a slot whose element wrote the block pays for clearing it.
  if (rare != nullptr && n.rareSet) {
    std::destroy_at(rare.get());
    std::construct_at(rare.get());
  }
  std::unique_ptr<nodeExtra> extra = std::move(n.extraBlock);
  if (extra != nullptr && n.extraSet) extra->clear();
  // The measurements and shadows are cleared by the first write of the next
  // element that sets them (measuredToWrite, moreShadows), as most never do.
  std::unique_ptr<measuredCache> measured = std::move(n.measuredBlock);
  std::unique_ptr<std::vector<shadow>> shadows = std::move(n.shadowBlock);
  spans.clear();
  // Destroying and constructing in place writes every field once; assigning
  // a fresh record would build a temporary and move each field across.
  std::destroy_at(&n);
  std::construct_at(&n);
  n.spans = std::move(spans);
  n.rareBlock = std::move(rare);
  n.extraBlock = std::move(extra);
  n.measuredBlock = std::move(measured);
  n.shadowBlock = std::move(shadows);
}

}  // namespace orvo::ui
