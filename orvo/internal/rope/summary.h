#pragma once

// The counts a rope node caches about the text under it. Summaries add field
// by field, so an inner node's summary is the sum of its children's, and the
// summary of any prefix is found in one descent from the root.
// Thread contract: plain values and pure functions.

#include <string_view>

namespace orvo::rope {

struct Summary {
  int Bytes = 0;
  // Runes as UTF-8 decoding counts them: each byte of an invalid sequence is one.
  int Runes = 0;
  // UTF-16 code units: two for a rune at or above U+10000, one for any other.
  int Units = 0;
  // U+000A LINE FEED bytes.
  int Lines = 0;

  friend Summary operator+(const Summary& a, const Summary& b) {
    return {a.Bytes + b.Bytes, a.Runes + b.Runes, a.Units + b.Units, a.Lines + b.Lines};
  }
  friend bool operator==(const Summary&, const Summary&) = default;
};

// The summary of text; all zeros for the empty text.
Summary Summarize(std::string_view text);

}  // namespace orvo::rope
