#include "orvo/ui/textbuf/editor_words.h"

#include <algorithm>

#include "base/utf8.h"
#include "orvo/internal/rope/text.h"
#include "orvo/internal/text/unicode/boundaries.h"
#include "orvo/ui/textbuf/editor_buffer.h"

namespace orvo::ui {
namespace {

// Reads the buffer's runes one at a time, forwards or backwards, holding the
// byte offset of its position: a step costs the rune's bytes, where asking
// the buffer for the rune at a position walks from the paragraph's start
// and a step over a long non-ASCII run would cost the square of its length.
class runeCursor {
 public:
  runeCursor(const buffer& buf, int r) : buf_(buf), r_(r), byte_(buf.byteOf(r)) {}

  int pos() const { return r_; }
  // The rune at the position (pos() < n).
  char32_t at() {
    base::DecodedRune d = decodeAt();
    width_ = d.width;
    return d.rune;
  }
  // After at(): one rune on.
  void forward() {
    byte_ += width_;
    r_++;
  }
  // The rune before the position (pos() > 0), stepping back over it; a
  // forward() then undoes the step.
  char32_t back() {
    base::DecodedRune d = decodeBefore();
    width_ = d.width;
    byte_ -= d.width;
    r_--;
    return d.rune;
  }

 private:
  base::DecodedRune decodeAt() const {
    if (buf_.indexed) return rope::Text{buf_.root}.RuneAt(byte_);
    return base::DecodeRune(std::string_view(buf_.s).substr(static_cast<size_t>(byte_)));
  }
  base::DecodedRune decodeBefore() const {
    if (buf_.indexed) {
      // A rune is at most four bytes: the last rune of the four bytes before
      // is the last rune of everything before.
      int from = std::max(0, byte_ - base::kUTFMax);
      return base::DecodeLastRune(rope::Text{buf_.root}.Slice(from, byte_));
    }
    return base::DecodeLastRune(std::string_view(buf_.s).substr(0, static_cast<size_t>(byte_)));
  }

  const buffer& buf_;
  int r_;
  int byte_;
  int width_ = 1;
};

}  // namespace

int nextWord(const buffer& buf, int r) {
  runeCursor c(buf, std::clamp(r, 0, buf.n));
  bool passedWord = false;
  char32_t before = 0;
  for (; c.pos() < buf.n; c.forward()) {
    char32_t at = c.at();
    if (passedWord && text::WordBoundary(before, at)) return c.pos();
    passedWord = passedWord || text::IsWordRune(at);
    before = at;
  }
  return buf.n;
}

int prevWord(const buffer& buf, int r) {
  runeCursor c(buf, std::clamp(r, 0, buf.n));
  bool passedWord = false;
  char32_t after = 0;
  while (c.pos() > 0) {
    char32_t at = c.back();
    if (passedWord && text::WordBoundary(at, after)) return c.pos() + 1;
    passedWord = passedWord || text::IsWordRune(at);
    after = at;
  }
  return 0;
}

std::pair<int, int> wordAt(const buffer& buf, int r) {
  if (buf.n == 0) return {0, 0};
  int from = std::clamp(r, 0, buf.n - 1);
  runeCursor left(buf, from);
  char32_t right = runeCursor(buf, from).at();
  while (left.pos() > 0) {
    char32_t before = left.back();
    if (before == U'\n' || text::WordBoundary(before, right)) {
      left.forward();
      break;
    }
    right = before;
  }
  runeCursor end(buf, from);
  char32_t before = 0;
  for (; end.pos() < buf.n; end.forward()) {
    char32_t at = end.at();
    if (at == U'\n') break;
    if (end.pos() > from && text::WordBoundary(before, at)) break;
    before = at;
  }
  return {left.pos(), end.pos()};
}

}  // namespace orvo::ui
