#pragma once

// Word steps over an editor's buffer: the targets of Alt+Left/Right, of the
// word deletions and of a double click. Word classes and boundaries are the
// text system's (a word rune is a letter, a digit or "_"; a Han, Hiragana or
// Katakana word rune stands alone as a word of its own), so a run of spaces or
// punctuation holds no boundary inside it.
// Thread contract: UI thread only, like the buffer.

#include <utility>

namespace orvo::ui {

struct buffer;

// From inside or before a word, the end of that word; from the spaces before
// a word, the end of the next word; n when none follows. r is clamped.
int nextWord(const buffer& buf, int r);
// The mirror of nextWord: the start of the word at or before r.
int prevWord(const buffer& buf, int r);
// The word-like stretch at r (a double click's selection): a run of word
// runes, a run of other runes or one rune that stands alone, never holding a
// line feed. On a line feed it is the non-word run just before it, or empty
// where a word ends there; (0, 0) for an empty text.
std::pair<int, int> wordAt(const buffer& buf, int r);

}  // namespace orvo::ui
