/*
 * Steps over grapheme clusters by loading one paragraph at a time and reusing it while the
 * paragraph and buffer version stay the same. next and prev subtract the start that of returns,
 * ask the boundaries, and add it back.
 */
#include "orvo/ui/textbuf/editor_graphemes.h"

#include <string>

#include "base/utf8.h"
#include "orvo/ui/textbuf/editor_buffer.h"

namespace orvo::ui {

int graphemes::of(const buffer& buf, int p) {
  int start = buf.start(p);
  if (valid && para == p && version == buf.version) return start;
  std::string text = buf.slice(start, buf.next(p).first);
  runes.clear();
  for (const base::RuneAt& at : base::Runes(text)) runes.push_back(at.rune);
  // Must follow the filling of runes, whose storage b reads.
  b.Reset(runes);
  para = p;
  version = buf.version;
  valid = true;
  return start;
}

int graphemes::next(const buffer& buf, int r) {
  if (r >= buf.n) return buf.n;
  int base = of(buf, buf.para(std::max(r, 0)));
  return base + static_cast<int>(b.NextGrapheme(std::max(r, 0) - base));
}

int graphemes::prev(const buffer& buf, int r) {
  if (r < 1) return 0;
  int p = buf.para(r);
  if (p > 0 && r == buf.start(p)) --p;
  int base = of(buf, p);
  return base + static_cast<int>(b.PrevGrapheme(r - base));
}

}  // namespace orvo::ui
