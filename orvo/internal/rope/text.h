#pragma once

// Text holds one rope root and reads from it; copying a Text copies the root
// pointer only, so it is a cheap snapshot.
// Thread contract: read-only over immutable nodes, safe from any thread.

#include <string>

#include "base/utf8.h"
#include "orvo/internal/rope/forward.h"

namespace orvo::rope {

struct Text {
  Rope n;

  // The bytes [start, end), clamped to the text; empty when start >= end.
  std::string Slice(int start, int end) const;
  // The rune starting at byte offset i and its size in bytes. An offset
  // outside the text gives {0, 0}; a byte that does not start a valid rune
  // (such as the middle of one) gives {U+FFFD, 1}.
  base::DecodedRune RuneAt(int i) const;
};

}  // namespace orvo::rope
