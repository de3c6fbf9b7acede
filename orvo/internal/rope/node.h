#pragma once

// A rope stores editable text as an immutable, height-balanced binary tree of
// UTF-8 leaves. Editing never changes a node: it builds a new root that shares
// every untouched subtree with the old one, so a root is a snapshot that stays
// valid and unchanged for as long as anyone holds it.
//
//   rope::Rope r = rope::Build("hello world");
//   rope::Rope edited = rope::Replace(r, 0, 5, "howdy");  // r still says "hello world"
//
// Every function takes a root that may be null (the empty text). Byte offsets
// must fall on rune boundaries; they are clamped, never checked further.
// Thread contract: nodes are immutable, so any number of threads may read a
// root at once; publishing a new root is the holder's business.

#include <string>
#include <string_view>
#include <utility>

#include "orvo/internal/rope/forward.h"
#include "orvo/internal/rope/summary.h"

namespace orvo::rope {

// Build cuts text into leaves of at least this many bytes (ending at the next
// rune boundary), and Join merges two adjacent leaves that fit in it together.
inline constexpr int kLeafBytes = 4096;

struct Node {
  // Both null in a leaf, both non-null in an inner node.
  Rope left;
  Rope right;
  // The leaf's own copy of its bytes, never empty; empty in an inner node.
  std::string text;
  Summary sum;
  // 1 for a leaf, one more than the taller child for an inner node.
  int height = 1;

  bool IsLeaf() const { return left == nullptr; }
};

// The root of the text of a followed by that of b.
Rope Join(const Rope& a, const Rope& b);
// A balanced rope of text; null for the empty text.
Rope Build(std::string_view text);
// The ropes of the text before and after byte offset at.
std::pair<Rope, Rope> Split(const Rope& root, int at);

// Summary of a root; zeros for null.
inline Summary SummaryOf(const Rope& root) { return root ? root->sum : Summary{}; }
// Height of a root; 0 for null.
inline int HeightOf(const Rope& root) { return root ? root->height : 0; }

namespace detail {
// A new leaf for non-empty text, null for the empty text.
Rope leaf(std::string_view text);
// The inner node over l and r; when one side is null, the other.
Rope node(Rope l, Rope r);
// root after at most one single or double rotation that brings its children's
// heights within one of each other.
Rope balance(const Rope& root);
}  // namespace detail

}  // namespace orvo::rope
