#pragma once

// The text of one editor and the offset questions editing, layout, painting
// and the input method ask of it many times a frame: which paragraph holds a
// position, where a paragraph starts, how many bytes or UTF-16 units lie
// before a position, what text lies between two positions. Positions are rune
// indices from 0 to n. A paragraph is the text up to and including a line
// feed; the text after the last one is the last paragraph, so an empty text
// has one empty paragraph.
//
// Two modes answer the same questions. In plain mode the buffer owns a string
// and a per-paragraph index of rune, byte and UTF-16 offsets. In snapshot mode
// it views an immutable rope root of a shared TextBuffer (text_buffer.h) and
// asks the rope's summaries; its paragraph list then only carries the caches
// of the text area.
//
// `replace` reports which paragraphs it touched, so that a text area reshapes
// only those. Word stepping (editor_words.h), the grapheme cache and the
// paragraph height tree (editor_graphemes.h, editor_heights.h) work on it.
// Thread contract: UI thread only; in snapshot mode the rope root may be
// shared with other readers of the same TextBuffer.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "orvo/internal/rope/forward.h"
#include "orvo/ui/textbuf/text_buffer.h"

namespace orvo::text {
struct Layout;
}

namespace orvo::ui {

// One paragraph entry. The offsets are kept in plain mode only; the four
// cache fields belong to the text area, and the buffer only zeroes them for
// every paragraph a replacement touches.
struct paragraph {
  int rune = 0;
  int byte = 0;
  int units = 0;
  // The paragraph's wrapped layout; null while none is made.
  std::shared_ptr<const text::Layout> layout;
  // The composition text and the encoded style spans layout was made with.
  std::string compose;
  std::string spans;
  // Measured height; 0 while not measured.
  float h = 0;
};

// What a replacement touched: the first paragraph, copies of the entries it
// removed (with their old caches, so that the text area can forget their
// layouts and heights), and how many paragraphs now stand for them.
struct replaced {
  int first = 0;
  std::vector<paragraph> removed;
  int count = 1;
};

// The UTF-16 length of UTF-8 text; each invalid byte is one rune and one unit.
int countUnits(std::string_view text);

// One rune of UTF-8 text: its bytes and its UTF-16 units, as base::DecodeRune
// counts them (an invalid byte is one byte and one unit).
struct runeStep {
  int bytes = 1;
  int units = 1;
};
// The step of the rune at byte i (i < text.size()); the offset questions walk
// paragraphs with it, without decoding the rune's value.
runeStep stepAt(std::string_view text, size_t i);

struct buffer {
  // The whole text in plain mode; empty in snapshot mode.
  std::string s;
  int n = 0;
  int units = 0;
  std::vector<paragraph> paras = std::vector<paragraph>(1);
  // Raised by every set, setSnapshot and replace.
  uint64_t version = 0;
  // True in snapshot mode.
  bool indexed = false;
  // The shared text's rope root in snapshot mode; null in plain mode.
  rope::Rope root;

  // Enters plain mode with text.
  void set(std::string_view text);
  // Enters snapshot mode on the snapshot's root.
  void setSnapshot(const TextSnapshot& snapshot);

  std::string string() const;
  // The paragraph holding rune r.
  int para(int r) const;
  // Rune offset of paragraph p's first rune.
  int start(int p) const;
  // Rune and byte offsets where paragraph p+1 starts; (n, byteLen) after the
  // last paragraph.
  std::pair<int, int> next(int p) const;
  // The position of paragraph p's line feed, or n for the last paragraph.
  int end(int p) const;
  // Byte offset of rune r (clamped to 0..n).
  int byteOf(int r) const;
  int byteLen() const;
  // The text between runes a and b; callers pass 0 <= a <= b <= n.
  std::string slice(int a, int b) const;
  // Paragraph p without its line feed.
  std::string text(int p) const;
  // UTF-16 offset of rune r (clamped to 0..n).
  int utf16At(int r) const;
  // The rune holding UTF-16 offset u (clamped to 0..units); an offset inside
  // a surrogate pair gives the pair's rune.
  int runeAtUTF16(int u) const;
  // The rune at r (0 <= r < n); an invalid byte reads as U+FFFD.
  char32_t runeAt(int r) const;
  // Replaces the runes [a, b) (a <= b) with text and reports the paragraphs
  // it touched.
  replaced replace(int a, int b, std::string_view text);

 private:
  // The rope-backed view of the snapshot-mode root.
  TextSnapshot snap() const { return TextSnapshot{root, version}; }
  // The last paragraph whose units offset is at most u (plain mode).
  int paraOfUnit(int u) const;
};

}  // namespace orvo::ui
