/*
 * Converts between offsets by walking from the root to one leaf, using the summaries cached in the
 * nodes. On a step to the right, the left child's count is taken off the offset sought and its
 * size is added to the running result. What remains is then resolved inside the leaf. The
 * functions differ in which child takes an offset that falls exactly between the two, and the leaf
 * code depends on that choice.
 */
#include "orvo/internal/rope/offsets.h"

#include <algorithm>
#include <string_view>

#include "base/utf8.h"
#include "orvo/internal/rope/node.h"

namespace orvo::rope {
namespace {

// Bytes of the rune at i; ASCII, the common case, needs no decoding.
size_t runeWidth(std::string_view text, size_t i) {
  if (static_cast<unsigned char>(text[i]) < 0x80) return 1;
  return static_cast<size_t>(base::DecodeRune(text.substr(i)).width);
}

}  // namespace

int ByteOfRune(const Rope& root, int r) {
  if (!root) return 0;
  r = std::clamp(r, 0, root->sum.Runes);
  int bytes = 0;
  const Node* at = root.get();
  while (!at->IsLeaf()) {
    const Summary& left = at->left->sum;
    // An offset equal to left.Runes goes right with r = 0, the start of the next leaf.
    if (r < left.Runes) {
      at = at->left.get();
      continue;
    }
    r -= left.Runes;
    bytes += left.Bytes;
    at = at->right.get();
  }
  // As many bytes as runes means that the runes here are one byte wide, so r is itself a byte
  // offset.
  if (at->sum.Bytes == at->sum.Runes) return bytes + r;
  std::string_view text = at->text;
  size_t i = 0;
  for (; i < text.size() && r > 0; --r) i += runeWidth(text, i);
  return bytes + static_cast<int>(i);
}

int RuneOfUnit(const Rope& root, int u) {
  if (!root || u <= 0) return 0;
  int runes = 0;
  const Node* at = root.get();
  while (!at->IsLeaf()) {
    const Summary& left = at->left->sum;
    if (u < left.Units) {
      at = at->left.get();
      continue;
    }
    u -= left.Units;
    runes += left.Runes;
    at = at->right.get();
  }
  // No rune here takes two units, so u counts runes; the min covers an offset past the end.
  if (at->sum.Runes == at->sum.Units) return runes + std::min(u, at->sum.Runes);
  std::string_view text = at->text;
  for (size_t i = 0; i < text.size();) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      if (u < 1) break;
      u -= 1;
      runes += 1;
      i += 1;
      continue;
    }
    base::DecodedRune decoded = base::DecodeRune(text.substr(i));
    int units = decoded.rune >= 0x10000 ? 2 : 1;
    // u points between the two units of this rune, so the rune is not counted and its own offset
    // is returned.
    if (u < units) break;
    u -= units;
    runes += 1;
    i += static_cast<size_t>(decoded.width);
  }
  return runes;
}

Summary Prefix(const Rope& root, int b) {
  if (!root || b <= 0) return {};
  if (b >= root->sum.Bytes) return root->sum;
  Summary before;
  const Node* at = root.get();
  while (!at->IsLeaf()) {
    const Summary& left = at->left->sum;
    // Equality goes left, so b is at least 1 whenever the walk turns right.
    if (left.Bytes >= b) {
      at = at->left.get();
      continue;
    }
    before = before + left;
    b -= left.Bytes;
    at = at->right.get();
  }
  return before + Summarize(std::string_view(at->text).substr(0, static_cast<size_t>(b)));
}

int LineStart(const Rope& root, int k) {
  if (k <= 0) return 0;
  if (!root) return 0;
  if (root->sum.Lines < k) return root->sum.Bytes;
  int bytes = 0;
  const Node* at = root.get();
  while (!at->IsLeaf()) {
    const Summary& left = at->left->sum;
    // The k-th feed ends the line before line k. If it is the last feed on the left, k equals
    // left.Lines and the walk must stay left to find it.
    if (left.Lines < k) {
      k -= left.Lines;
      bytes += left.Bytes;
      at = at->right.get();
      continue;
    }
    at = at->left.get();
  }
  std::string_view text = at->text;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && --k == 0) return bytes + static_cast<int>(i) + 1;
  }
  return bytes + static_cast<int>(text.size());
}

}  // namespace orvo::rope
