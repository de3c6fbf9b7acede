// Emphasis and strikethrough: the delimiter runs that may open or close
// them, and the pass that pairs closers with openers into emphasis, strong
// emphasis and strikethrough nodes.

#include "orvo/ui/markdown/parser/document.h"
#include "orvo/ui/markdown/parser/inline_parser.h"
#include "orvo/ui/markdown/parser/unicode.h"

namespace orvo::markdown::parser::detail {

// The run goes into the tree as literal text at once, so one that pairs with nothing needs no more
// work. A run that may open or close also gets a record in dl for processEmphasis.
void InlineParser::handleDelim(char c) {
  int n = len(s);
  int start = pos;
  while (pos < n && s[static_cast<size_t>(pos)] == c) pos++;
  int count = pos - start;
  int w;
  // The edges of the text count as a line end, thus as white space: in "*a*" the first run can
  // open but not close, the last close but not open.
  char32_t before = start == 0 ? U'\n' : decodeLastRune(s, start, &w);
  char32_t after = pos >= n ? U'\n' : decodeRune(s, pos, &w);
  bool spaceB = isUnicodeSpace(before);
  bool spaceA = isUnicodeSpace(after);
  bool punctB = isPunct(before);
  bool punctA = isPunct(after);
  bool left = !spaceA && (!punctA || spaceB || punctB);
  bool right = !spaceB && (!punctB || spaceA || punctA);
  if ((c == '*' || (c == '~' && count > 1)) && (isCJK(before) || isCJK(after))) {
    left = !spaceA;
    right = !spaceB;
  }
  bool canOpen;
  bool canClose;
  // An underscore run inside a word does neither: in "a_b" it is both left and right with no
  // punctuation beside it, so both tests fail.
  if (c == '_') {
    canOpen = left && (!right || punctB);
    canClose = right && (!left || punctA);
  } else {
    canOpen = left;
    canClose = right;
    if (c == '~' && count == 1 && isAlnum(before) && isAlnum(after)) canOpen = canClose = false;
  }
  int node =
      addLiteral(s.substr(static_cast<size_t>(start), static_cast<size_t>(count)), start, pos);
  if ((c == '~' && count > 2) || (!canOpen && !canClose)) return;
  delim rec;
  rec.c = c;
  rec.n = rec.orig = count;
  rec.node = node;
  rec.prev = last;
  rec.canOpen = canOpen;
  rec.canClose = canClose;
  rec.at = start;
  dl.push_back(rec);
  int idx = static_cast<int>(dl.size()) - 1;
  if (last >= 0) dl[static_cast<size_t>(last)].next = idx;
  last = idx;
}

// Unlinks record k but leaves it in dl, so that the indices of the others hold. The run's text
// node is not touched.
void InlineParser::removeDelim(int k) {
  delim& x = dl[static_cast<size_t>(k)];
  if (x.prev >= 0) dl[static_cast<size_t>(x.prev)].next = x.next;
  if (x.next >= 0) {
    dl[static_cast<size_t>(x.next)].prev = x.prev;
  } else if (last == k) {
    last = x.prev;
  }
  x.prev = x.next = -1;
  x.n = -1;
}

// bottom is a source offset: runs at or after it are paired among themselves, and on return none
// of them is left on the list.
void InlineParser::processEmphasis(int bottom, bool final) {
  int openersBottom[18];
  for (int& b : openersBottom) b = bottom;
  int closer = -1;
  for (int c = last; c >= 0 && dl[static_cast<size_t>(c)].at >= bottom;
       c = dl[static_cast<size_t>(c)].prev) {
    closer = c;
  }
  while (closer >= 0) {
    const delim& cl = dl[static_cast<size_t>(closer)];
    if (!cl.canClose) {
      closer = cl.next;
      continue;
    }
    int cls = cl.c == '*' ? 0 : cl.c == '_' ? 2 : 4;
    // One slot per length modulo 3, character and ability to open, 0 to 17: an underscore run of 4
    // that can also open gets 1 * 6 + 2 + 1 = 9.
    int idx = (cl.orig % 3) * 6 + cls + (cl.canOpen ? 1 : 0);
    int found = -1;
    for (int o = cl.prev; o >= 0 && dl[static_cast<size_t>(o)].at >= openersBottom[idx];
         o = dl[static_cast<size_t>(o)].prev) {
      const delim& op = dl[static_cast<size_t>(o)];
      // In "*a**b*" the middle run can both open and close and 1 + 2 is a multiple of 3, so it
      // pairs with neither neighbour and the outer two pair.
      bool odd = (cl.canOpen || op.canClose) && cl.orig % 3 != 0 && (op.orig + cl.orig) % 3 == 0;
      if (op.c == cl.c && op.canOpen && !odd) {
        found = o;
        break;
      }
    }
    if (found >= 0) {
      closer = cl.c == '~' ? insertStrike(found, closer) : insertEmph(found, closer);
      continue;
    }
    // A later closer of this class need not search below this run again. The run itself stays in
    // reach as an opener.
    openersBottom[idx] = cl.at;
    int next = cl.next;
    if (!cl.canOpen) removeDelim(closer);
    closer = next;
  }
  while (last >= 0 && dl[static_cast<size_t>(last)].at >= bottom) {
    const delim& x = dl[static_cast<size_t>(last)];
    if (final && x.canOpen && x.n > 0) leftover.push_back(x);
    removeDelim(last);
  }
}

// Uses up one or two characters at the inner ends of both runs and returns the closer to try next,
// c itself while it has some left. "***a***" first gives strong over 1 to 6, then emphasis over 0
// to 7.
int InlineParser::insertEmph(int o, int c) {
  int use = (dl[static_cast<size_t>(o)].n >= 2 && dl[static_cast<size_t>(c)].n >= 2) ? 2 : 1;
  dl[static_cast<size_t>(o)].n -= use;
  dl[static_cast<size_t>(c)].n -= use;
  int on = dl[static_cast<size_t>(o)].node;
  int cn = dl[static_cast<size_t>(c)].node;
  nodes[static_cast<size_t>(on)].text.remove_suffix(static_cast<size_t>(use));
  nodes[static_cast<size_t>(on)].end -= use;
  nodes[static_cast<size_t>(cn)].text.remove_prefix(static_cast<size_t>(use));
  nodes[static_cast<size_t>(cn)].start += use;
  inode e;
  e.kind = use == 2 ? InlineStrong : InlineEmphasis;
  e.start = nodes[static_cast<size_t>(on)].end;
  e.end = nodes[static_cast<size_t>(cn)].start;
  int emph = newNode(e);
  for (int m = nodes[static_cast<size_t>(on)].next; m >= 0 && m != cn;) {
    int next = nodes[static_cast<size_t>(m)].next;
    unlink(m);
    appendChild(emph, m);
    m = next;
  }
  insertAfter(on, emph);
  // Runs between the two can no longer pair, as their text now sits inside the new node; it stays
  // there as literal text.
  for (int k = dl[static_cast<size_t>(c)].prev; k >= 0 && k != o;) {
    int prev = dl[static_cast<size_t>(k)].prev;
    removeDelim(k);
    k = prev;
  }
  if (dl[static_cast<size_t>(o)].n == 0) {
    unlink(on);
    removeDelim(o);
  }
  if (dl[static_cast<size_t>(c)].n == 0) {
    unlink(cn);
    int next = dl[static_cast<size_t>(c)].next;
    removeDelim(c);
    return next;
  }
  return c;
}

// Tilde runs are used whole or not at all. With unequal lengths, as in "~a~~", both stay text, yet
// both records go, with those between them.
int InlineParser::insertStrike(int o, int c) {
  int result = dl[static_cast<size_t>(c)].next;
  int on = dl[static_cast<size_t>(o)].node;
  int cn = dl[static_cast<size_t>(c)].node;
  if (nodes[static_cast<size_t>(on)].text.size() == nodes[static_cast<size_t>(cn)].text.size()) {
    inode st;
    st.kind = InlineStrikethrough;
    st.start = nodes[static_cast<size_t>(on)].start;
    st.end = nodes[static_cast<size_t>(cn)].end;
    int strike = newNode(st);
    for (int m = nodes[static_cast<size_t>(on)].next; m >= 0 && m != cn;) {
      int next = nodes[static_cast<size_t>(m)].next;
      unlink(m);
      appendChild(strike, m);
      m = next;
    }
    insertAfter(on, strike);
    unlink(on);
    unlink(cn);
  } else {
    // The opener and what lies between go without a node to show it: a
    // later parse that starts after the opener would not see them go.
    unsettled(dl[static_cast<size_t>(o)].at);
  }
  for (int k = c; k >= 0 && k != o;) {
    int prev = dl[static_cast<size_t>(k)].prev;
    removeDelim(k);
    k = prev;
  }
  removeDelim(o);
  return result;
}

}  // namespace orvo::markdown::parser::detail
