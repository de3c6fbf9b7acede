#pragma once

// The block scanners: small pure functions over a text and a position that
// recognise one construct and report its length (0 for none). Private to the
// parser package; every construct they recognise is ASCII and "letter" means
// an ASCII letter. Positions at or past the end of the text give 0.

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "orvo/ui/markdown/parser/block.h"

namespace orvo::markdown::parser::detail {

// A space or a tab: the blanks that indent and separate in a line.
inline bool isSpaceTab(unsigned char c) { return c == ' ' || c == '\t'; }

// Offset after the "#" run and the spaces and tabs after it, relative to pos.
int scanATXStart(std::string_view s, int pos);
// Length of a fence run of at least 3 backticks or tildes at pos.
int scanOpenFence(std::string_view s, int pos);
// Length of "[^label]:" and the spaces and tabs after it.
int scanFootnoteDef(std::string_view s, int pos);
// HTML block start kinds 1 to 6 at a "<" (the kind, or 0).
int scanHTMLBlockStart(std::string_view s, int pos);
// HTML block start kind 7 (7 or 0).
int scanHTMLBlockStart7(std::string_view s, int pos);
// Whether a line (from its first non-space character) ends an HTML block.
bool htmlBlockEnds(int kind, std::string_view line);
int scanTagName(std::string_view s, int pos);
int scanOpenTag(std::string_view s, int pos);
int scanClosingTag(std::string_view s, int pos);

// Remembers, per kind of terminated construct, the position from which a
// search for its terminator is known to fail, so that text full of unclosed
// "<!--" stays linear. One per inline run.
struct htmlMemo {
  int pi = -1;
  int comment = -1;
  int cdata = -1;
  int decl = -1;
  void reset() { pi = comment = cdata = decl = -1; }
  // The length from pos through the first term found at or after pos+from,
  // or 0; memo is the position this kind of search failed from.
  static int until(std::string_view s, int pos, int from, std::string_view term, int* memo);
};

// Any inline raw HTML at a "<".
int scanHTMLTag(std::string_view s, int pos, htmlMemo* memo);

// A table delimiter row: fills the alignments and answers whether it is one.
bool scanDelimiterRow(std::string_view s, std::vector<Align>* aligns);
// The cells of a table row as (start, end) ranges relative to s, trimmed.
void splitRow(std::string_view s, std::vector<std::pair<int, int>>* cells);

// Whether s holds anything unescapeString would change.
bool needsUnescape(std::string_view s);
// Appends s with backslash escapes and entity references decoded.
void appendUnescaped(std::string_view s, std::string* out);
std::string unescapeString(std::string_view s);

struct entityMatch {
  int length = 0;  // 0 for none
  std::string text;
};
// An entity or numeric character reference at pos ("&" there).
entityMatch scanEntity(std::string_view s, int pos);
// The offset in raw of offset n of decoded, where decoded is raw unescaped.
int literalToSource(std::string_view raw, std::string_view decoded, int n);

// Bytes the HTML writer copies into link destinations unchanged. Tables
// visible here, so that the loops asking per byte read one entry each.
inline constexpr std::array<bool, 256> kHrefSafe = [] {
  std::array<bool, 256> safe{};
  for (int c = 0; c < 256; c++) {
    safe[static_cast<size_t>(c)] =
        (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
  }
  for (unsigned char c : std::string_view("-_.+!*(),%#@?=;:/,+$~")) safe[c] = true;
  return safe;
}();
inline bool isHrefSafe(unsigned char c) { return kHrefSafe[c]; }
// Bytes that can start an inline construct.
inline constexpr std::array<bool, 256> kInlineSpecial = [] {
  std::array<bool, 256> special{};
  for (unsigned char c : std::string_view("\n\\`*_[]!<&~$:w")) special[c] = true;
  return special;
}();
inline bool isInlineSpecial(unsigned char c) { return kInlineSpecial[c]; }

}  // namespace orvo::markdown::parser::detail
