#pragma once

// Plain text of inline lists, for image descriptions, heading anchors and
// placeholders. The HTML writer itself is Document::HTML.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "orvo/ui/markdown/parser/inline.h"

namespace orvo::markdown::parser {

// The text of every node in the list, children included: text, code, HTML
// and math give their text, breaks a space, a footnote reference "[^label]".
std::string PlainText(std::span<const Inline> list);

namespace detail {
void escapeHTML(std::string_view text, std::string* out);
void escapeHref(std::string_view text, std::string* out);

// What Document::HTML keeps between calls: the last result, and where in it
// each block's output begins and ends, so that the next call can cut the
// result back to the first block that changed and write only from there.
struct htmlState {
  // Marks what a block's output depends on besides its children; a block
  // with it cannot be compared (its lines were not kept) and counts as changed.
  static constexpr std::uint64_t kOpaque = 0;
  struct mark {
    std::size_t at = 0;       // where the block's output begins
    std::size_t closeAt = 0;  // where a container's closing tag begins
    std::uint64_t shape = kOpaque;
    std::int32_t parent = -1;
    std::uint32_t notes = 0;       // notes numbered before `at` ...
    std::uint32_t closeNotes = 0;  // ... and before `closeAt`
  };
  // A place inside the inlines of the open paragraph where no inline
  // construct is open: the k-th inline's output begins at `at`.
  struct inlineMark {
    int k = 0;
    std::size_t at = 0;
    std::uint32_t notes = 0;
  };

  std::string out;
  std::size_t stable = 0;   // leading bytes the last call kept
  bool marked = false;      // marks describe out: the last call kept them
  std::vector<mark> marks;  // one per block index
  // The open paragraph the last call wrote, with the places inside it.
  int growing = -1;
  std::uint64_t growingShape = 0;
  std::vector<inlineMark> inlineMarks;

  // Footnote numbers: notes in order of first reference, each the block of
  // its definition (-1 for a label without one), and the highest block of
  // the first k+1; the labels are kept only with marks.
  std::vector<int> notes;
  std::vector<int> notesHighest;
  std::vector<std::string> noteLabels;
  std::vector<int> noteNumbers;  // definition block -> number from 1; 0 not yet referenced
  std::unordered_map<std::string, int> undefinedNotes;  // normalized label -> number
};
}  // namespace detail

}  // namespace orvo::markdown::parser
