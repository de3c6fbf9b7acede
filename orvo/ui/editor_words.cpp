#include "orvo/ui/editor_words.h"

#include <algorithm>

#include "orvo/internal/text/boundaries.h"
#include "orvo/ui/editor_buffer.h"

namespace orvo::ui {

int nextWord(const buffer& buf, int r) {
  r = std::clamp(r, 0, buf.n);
  bool passedWord = false;
  char32_t before = 0;
  for (; r < buf.n; ++r) {
    char32_t at = buf.runeAt(r);
    if (passedWord && text::WordBoundary(before, at)) return r;
    passedWord = passedWord || text::IsWordRune(at);
    before = at;
  }
  return buf.n;
}

int prevWord(const buffer& buf, int r) {
  r = std::clamp(r, 0, buf.n);
  bool passedWord = false;
  char32_t after = 0;
  for (; r > 0; --r) {
    char32_t at = buf.runeAt(r - 1);
    if (passedWord && text::WordBoundary(at, after)) return r;
    passedWord = passedWord || text::IsWordRune(at);
    after = at;
  }
  return 0;
}

std::pair<int, int> wordAt(const buffer& buf, int r) {
  if (buf.n == 0) return {0, 0};
  int from = std::clamp(r, 0, buf.n - 1);
  int start = from;
  char32_t right = buf.runeAt(from);
  while (start > 0) {
    char32_t left = buf.runeAt(start - 1);
    if (left == U'\n' || text::WordBoundary(left, right)) break;
    right = left;
    --start;
  }
  int end = from;
  char32_t before = 0;
  for (; end < buf.n; ++end) {
    char32_t at = buf.runeAt(end);
    if (at == U'\n') break;
    if (end > from && text::WordBoundary(before, at)) break;
    before = at;
  }
  return {start, end};
}

}  // namespace orvo::ui
