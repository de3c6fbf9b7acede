/*
 * Reads a byte range by visiting the leaves that overlap it, from left to right. Read and Chunks
 * clamp the range and return early for a null root or an empty range, so the recursive helpers
 * start with valid bounds. Read appends copies to the caller's buffer, while Chunks passes views
 * into the leaves, which last as long as those nodes do. WriteTo runs Chunks over the whole text
 * and stops at the first failure.
 */
#include "orvo/internal/rope/read.h"

#include <algorithm>

#include "orvo/internal/rope/node.h"

namespace orvo::rope {
namespace {

// Needs 0 <= start < end <= the bytes of at, with offsets relative to at; both recursive calls
// keep this true.
void readNode(const Node& at, int start, int end, std::string& buffer) {
  if (at.IsLeaf()) {
    buffer.append(std::string_view(at.text).substr(static_cast<size_t>(start),
                                                   static_cast<size_t>(end - start)));
    return;
  }
  int leftBytes = at.left->sum.Bytes;
  if (start < leftBytes) readNode(*at.left, start, std::min(end, leftBytes), buffer);
  if (end > leftBytes) readNode(*at.right, std::max(start - leftBytes, 0), end - leftBytes, buffer);
}

// Visits the subtree that begins at byte offset origin; false when fn stopped.
bool chunksNode(const Node& at, int origin, int start, int end,
                const std::function<bool(std::string_view)>& fn) {
  int stop = origin + at.sum.Bytes;
  // Skips a subtree wholly outside the range, so a leaf that gets past this has at least one byte
  // to hand over.
  if (stop <= start || origin >= end) return true;
  if (at.IsLeaf()) {
    int from = std::max(start, origin) - origin;
    int to = std::min(end, stop) - origin;
    return fn(std::string_view(at.text).substr(static_cast<size_t>(from),
                                               static_cast<size_t>(to - from)));
  }
  if (!chunksNode(*at.left, origin, start, end, fn)) return false;
  return chunksNode(*at.right, origin + at.left->sum.Bytes, start, end, fn);
}

}  // namespace

void Read(const Rope& root, int start, int end, std::string& buffer) {
  if (!root) return;
  start = std::max(start, 0);
  end = std::min(end, root->sum.Bytes);
  if (start >= end) return;
  readNode(*root, start, end, buffer);
}

void Chunks(const Rope& root, int start, int end, const std::function<bool(std::string_view)>& fn) {
  if (!root) return;
  start = std::max(start, 0);
  end = std::min(end, root->sum.Bytes);
  if (start >= end) return;
  chunksNode(*root, 0, start, end, fn);
}

WriteResult WriteTo(const Rope& root, Writer& writer) {
  WriteResult total;
  Chunks(root, 0, SummaryOf(root).Bytes, [&](std::string_view piece) {
    WriteResult wrote = writer.Write(piece);
    // Added before the error check, so the total includes bytes accepted by a write that then
    // failed.
    total.count += wrote.count;
    if (wrote.err) {
      total.err = wrote.err;
      return false;
    }
    // A short count without an error is turned into one; going on would leave a gap in the output.
    if (wrote.count < static_cast<int64_t>(piece.size())) {
      total.err = ErrShortWrite();
      return false;
    }
    return true;
  });
  return total;
}

}  // namespace orvo::rope
