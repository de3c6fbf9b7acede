/*
 * Reads from a rope by byte offset: Slice clamps its range and lets Read gather the bytes, while
 * RuneAt walks down to one leaf by the cached byte counts and turns to Slice only for a byte that
 * is not ASCII.
 */
#include "orvo/internal/rope/text.h"

#include <algorithm>

#include "orvo/internal/rope/node.h"
#include "orvo/internal/rope/read.h"

namespace orvo::rope {

std::string Text::Slice(int start, int end) const {
  int total = SummaryOf(n).Bytes;
  start = std::clamp(start, 0, total);
  end = std::clamp(end, 0, total);
  std::string out;
  if (start >= end) return out;
  out.reserve(static_cast<size_t>(end - start));
  Read(n, start, end, out);
  return out;
}

base::DecodedRune Text::RuneAt(int i) const {
  if (!n || i < 0 || i >= n->sum.Bytes) return {0, 0};
  const Node* at = n.get();
  int offset = i;
  while (!at->IsLeaf()) {
    int leftBytes = at->left->sum.Bytes;
    if (offset < leftBytes) {
      at = at->left.get();
      continue;
    }
    // Offsets on the right count from the end of the left subtree: with 4096 bytes on the left,
    // 5000 becomes 904.
    offset -= leftBytes;
    at = at->right.get();
  }
  auto byte = static_cast<unsigned char>(at->text[static_cast<size_t>(offset)]);
  if (byte < 0x80) return {byte, 1};
  // Uses i, the offset in the whole text, not the leaf's; Slice cuts the range at the end of the
  // text.
  return base::DecodeRune(Slice(i, i + base::kUTFMax));
}

}  // namespace orvo::rope
