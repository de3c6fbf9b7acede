/*
 * Builds, joins and cuts ropes by making new nodes along one path and sharing the subtrees beside
 * it. Join does the central work: it goes down the facing edge of the taller tree until the two
 * heights are within one, and balance evens out each level on the way back up. Split descends to
 * the cut and uses Join to reattach the siblings it passed. Build cuts the text into leaves and
 * pairs them by halves, which needs no rebalancing.
 */
#include "orvo/internal/rope/node.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "base/utf8.h"

namespace orvo::rope {
namespace detail {

Rope leaf(std::string_view text) {
  if (text.empty()) return nullptr;
  auto made = std::make_shared<Node>();
  made->text.assign(text);
  made->sum = Summarize(text);
  return made;
}

Rope node(Rope l, Rope r) {
  if (!l) return r;
  if (!r) return l;
  auto made = std::make_shared<Node>();
  // Sum and height must be read before the moves below leave l and r null.
  made->sum = l->sum + r->sum;
  made->height = std::max(l->height, r->height) + 1;
  made->left = std::move(l);
  made->right = std::move(r);
  return made;
}

Rope balance(const Rope& root) {
  if (!root || root->IsLeaf()) return root;
  const Rope& left = root->left;
  const Rope& right = root->right;
  int hl = HeightOf(left);
  int hr = HeightOf(right);
  if (hl - hr > 1) {
    Rope tall = left;
    // When the inner grandchild is the taller one, a single rotation would just carry the excess
    // height to the other side. Rotating tall first moves it to the outside.
    if (HeightOf(tall->left) < HeightOf(tall->right)) {
      tall = node(node(tall->left, tall->right->left), tall->right->right);
    }
    return node(tall->left, node(tall->right, right));
  }
  if (hr - hl > 1) {
    Rope tall = right;
    if (HeightOf(tall->right) < HeightOf(tall->left)) {
      tall = node(tall->left->left, node(tall->left->right, tall->right));
    }
    return node(node(left, tall->left), tall->right);
  }
  return root;
}

}  // namespace detail

namespace {

// The first rune boundary at or after pos, counting each byte of an invalid
// sequence as a rune of its own. A byte that is not a continuation byte always
// starts a rune, so only a valid rune that begins up to three bytes earlier
// can cover pos.
size_t runeBoundaryAtOrAfter(std::string_view text, size_t pos) {
  if (pos >= text.size()) return text.size();
  size_t lowest = pos >= 3 ? pos - 3 : 0;
  size_t start = pos;
  while (start > lowest && !base::RuneStart(static_cast<unsigned char>(text[start]))) --start;
  if (start == pos || !base::RuneStart(static_cast<unsigned char>(text[start]))) return pos;
  size_t end = start + static_cast<size_t>(base::DecodeRune(text.substr(start)).width);
  // The decoded rune may end before pos, as when a one-byte rune is followed by stray continuation
  // bytes; the max then keeps the cut at pos.
  return std::max(end, pos);
}

Rope buildRange(const std::vector<Rope>& leaves, size_t lo, size_t hi) {
  if (lo >= hi) return nullptr;
  if (hi - lo == 1) return leaves[lo];
  // The halves differ by at most one leaf, so their heights differ by at most one. Three leaves
  // split into 1 and 2, giving height 3.
  size_t mid = (lo + hi) / 2;
  return detail::node(buildRange(leaves, lo, mid), buildRange(leaves, mid, hi));
}

}  // namespace

Rope Join(const Rope& a, const Rope& b) {
  if (!a) return b;
  if (!b) return a;
  if (a->IsLeaf() && b->IsLeaf() && a->sum.Bytes + b->sum.Bytes <= kLeafBytes) {
    std::string joined;
    joined.reserve(static_cast<size_t>(a->sum.Bytes + b->sum.Bytes));
    joined.append(a->text).append(b->text);
    return detail::leaf(joined);
  }
  // b sinks along a's right edge. The joined right side can end up one taller than a->right was,
  // and so two taller than a->left, which one call of balance corrects.
  if (a->height > b->height + 1) return detail::balance(detail::node(a->left, Join(a->right, b)));
  if (b->height > a->height + 1) return detail::balance(detail::node(Join(a, b->left), b->right));
  return detail::node(a, b);
}

Rope Build(std::string_view text) {
  std::vector<Rope> leaves;
  leaves.reserve(text.size() / kLeafBytes + 1);
  for (size_t start = 0; start < text.size();) {
    size_t end = runeBoundaryAtOrAfter(text, start + kLeafBytes);
    leaves.push_back(detail::leaf(text.substr(start, end - start)));
    start = end;
  }
  return buildRange(leaves, 0, leaves.size());
}

std::pair<Rope, Rope> Split(const Rope& root, int at) {
  if (!root) return {nullptr, nullptr};
  if (at <= 0) return {nullptr, root};
  if (at >= root->sum.Bytes) return {root, nullptr};
  if (root->IsLeaf()) {
    std::string_view text = root->text;
    size_t cut = static_cast<size_t>(at);
    return {detail::leaf(text.substr(0, cut)), detail::leaf(text.substr(cut))};
  }
  // A cut exactly between the children goes right with offset 0, which gives null and the whole
  // right child; Join then returns the left child as it is.
  int leftBytes = root->left->sum.Bytes;
  if (leftBytes > at) {
    auto [x, y] = Split(root->left, at);
    return {x, Join(y, root->right)};
  }
  auto [x, y] = Split(root->right, at - leftBytes);
  return {Join(root->left, x), y};
}

}  // namespace orvo::rope
