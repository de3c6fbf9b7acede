// Copying from the markdown view: plain text as drawn, and the markdown
// source of the selection closed so that it stands alone (the markup open at
// its start repeated before it, the markup open at its end closed after it),
// with HTML made from that markdown.

#include <algorithm>

#include "base/utf8.h"
#include "orvo/ui/markdown/state.h"

namespace orvo::markdown {
namespace {

// Stands in the drawn text where an object such as a formula is drawn. A U+FFFC typed in the
// document itself has no object recorded at its place and is copied as it is.
constexpr char32_t kCopyObjectRune = 0xFFFC;
// Left out of the copy only right after an object with an empty source range, such as a link's
// icon. A word joiner anywhere else is the document's own text and stays.
constexpr char32_t kCopyWordJoiner = 0x2060;

int copyLen(std::string_view s) { return static_cast<int>(s.size()); }

// Offset just after the nearest line break before p, or 0. For "ab\ncd" and p = 4 it gives 3, and
// a p already at a line start stays put.
int lineStartBefore(std::string_view src, int p) {
  p = std::clamp(p, 0, copyLen(src));
  while (p > 0 && src[static_cast<size_t>(p - 1)] != '\n' &&
         src[static_cast<size_t>(p - 1)] != '\r')
    p--;
  return p;
}

// Stops on the line break, not past it, so a range ending here leaves the break out.
int lineEndAfter(std::string_view src, int p) {
  p = std::clamp(p, 0, copyLen(src));
  while (p < copyLen(src) && src[static_cast<size_t>(p)] != '\n' &&
         src[static_cast<size_t>(p)] != '\r')
    p++;
  return p;
}

// Inlines lie flat with parents before children, and Next is the index after the whole subtree. A
// Next of i + 1 therefore means a leaf.
bool hasChildren(const parser::Inline& n, int i) { return n.Next > i + 1; }

// Kinds whose markup is exactly the source before the first child and after the last one. Code
// spans are handled by their backtick runs instead.
bool wrapsChildren(parser::InlineKind k) {
  return k == parser::InlineEmphasis || k == parser::InlineStrong ||
         k == parser::InlineStrikethrough || k == parser::InlineLink;
}

// Length of the opening run, bounded by the span's end. closeAt takes as many bytes off the end,
// so a span opened with two backticks is closed with two.
int backtickRun(std::string_view src, const parser::Inline& n) {
  int ticks = 0;
  while (n.Start + ticks < n.End && src[static_cast<size_t>(n.Start + ticks)] == '`') ticks++;
  return ticks;
}

}  // namespace

// Takes a half-open range of runes, not bytes. A negative or reversed range, or a start past the
// text, gives an empty string; an end past the text gives what is left.
std::string runeSlice(std::string_view text, int start, int end) {
  if (start < 0 || end < start) return {};
  const size_t total = base::RuneCount(text);
  if (static_cast<size_t>(start) > total) return {};
  const size_t a = base::ByteOffsetOfRune(text, static_cast<size_t>(start));
  const size_t b = base::ByteOffsetOfRune(text, static_cast<size_t>(end));
  return std::string(text.substr(a, b - a));
}

transfer::Data markdownData(std::string_view text) {
  return transfer::New({transfer::NewItem({transfer::Bytes("text/plain", std::string(text)),
                                           transfer::Bytes("text/markdown", std::string(text))})});
}

// The pointer goes into elems and holds only until elems changes. Null means the text isn't one
// this view recorded, as when a selection reaches into other texts.
const elemInfo* viewState::record(uint64_t id) const {
  for (const elemInfo& e : elems) {
    if (e.id == id) return &e;
  }
  return nullptr;
}

// Walks up from the parent, so the innermost list wins and a list block is not its own list.
// Returns -1 outside any list.
int viewState::listOf(int block) const {
  for (int x = doc->Block(block).Parent; x >= 0; x = doc->Block(x).Parent) {
    if (doc->Block(x).Kind == parser::KindList) return x;
  }
  return -1;
}

// The cases run from the closest relation to the loosest: a line between pieces of one block, a
// tab between cells of a row, a line between rows or within a tight list, and a blank line
// otherwise.
std::string viewState::separator(const elemInfo& prev, const elemInfo& cur) const {
  if (prev.block == cur.block) return "\n";
  const parser::Block& a = doc->Block(prev.block);
  const parser::Block& b = doc->Block(cur.block);
  if (a.Kind == parser::KindTableCell && b.Kind == parser::KindTableCell)
    return a.Parent == b.Parent ? "\t" : "\n";
  const int listCur = listOf(cur.block);
  const int listPrev = listOf(prev.block);
  if (listCur >= 0 && doc->Block(listCur).Tight && listCur == listPrev) return "\n";
  // An item's text followed by a list nested in it has two different innermost lists. The block
  // range of the first, from listPrev up to its Next, still holds the second text, so one line
  // break is enough.
  if (listPrev >= 0 && doc->Block(listPrev).Tight && listPrev < cur.block &&
      cur.block < doc->Block(listPrev).Next) {
    return "\n";
  }
  return "\n\n";
}

void viewState::writeText(const elemInfo* rec, const ui::SelectedText& t, std::string* out) const {
  const std::string runes = runeSlice(t.Text, t.Start, t.End);
  // A line of -1 marks rich text, the only kind looked up for objects here. Lines of code are
  // copied rune for rune.
  const para* p = rec != nullptr && rec->line == -1 ? cachedPara(rec->block) : nullptr;
  if (p == nullptr || p->objects.empty()) {
    *out += runes;
    return;
  }
  const std::string_view src = doc->Source();
  auto objectAt = [&](int pos) -> const mathObject* {
    // The binary search relies on objects being sorted by their rune.
    auto it = std::lower_bound(p->objects.begin(), p->objects.end(), pos,
                               [](const mathObject& m, int v) { return m.rune < v; });
    return it != p->objects.end() && it->rune == pos ? &*it : nullptr;
  };
  // Counts runes of the drawn text, not of the output, so it must advance for skipped and replaced
  // runes too, or later objects would be missed.
  int pos = t.Start;
  for (const base::RuneAt& at : base::Runes(runes)) {
    const std::string_view bytes =
        std::string_view(runes).substr(at.offset, static_cast<size_t>(at.width));
    if (at.rune == kCopyWordJoiner) {
      const mathObject* icon = objectAt(pos - 1);
      if (icon != nullptr && icon->src == icon->end) {
        pos++;
        continue;
      }
    }
    const mathObject* obj = at.rune == kCopyObjectRune ? objectAt(pos) : nullptr;
    // Offsets past the end of the source are not followed; the drawn rune is copied instead.
    if (obj != nullptr && obj->end <= copyLen(src)) {
      *out += src.substr(static_cast<size_t>(obj->src), static_cast<size_t>(obj->end - obj->src));
    } else {
      *out += bytes;
    }
    pos++;
  }
}

std::string viewState::copyText(const std::vector<ui::SelectedText>& sel) {
  std::string out;
  elemInfo prev;
  for (size_t i = 0; i < sel.size(); i++) {
    const elemInfo* rec = record(sel[i].ID);
    if (i > 0) out += rec != nullptr ? separator(prev, *rec) : "\n";
    writeText(rec, sel[i], &out);
    prev = rec != nullptr ? *rec : elemInfo{};
  }
  return out;
}

// Turns rune r of a drawn element into a byte offset in the source. Blocks of raw lines are walked
// line by line from the element's first line, while rich text asks its paragraph's own mapping.
// Only the latter uses before.
int viewState::srcAt(const elemInfo& rec, int r, bool before) {
  const parser::Block& b = doc->Block(rec.block);
  const std::string_view src = doc->Source();
  if (b.Kind == parser::KindCodeBlock || b.Kind == parser::KindHTMLBlock ||
      b.Kind == parser::KindMathBlock) {
    const int count = doc->LineCount(rec.block);
    for (int i = std::max(rec.line, 0); i < count; i++) {
      const parser::SourceLine line = doc->Line(rec.block, i);
      const std::string_view text = line.Text();
      const int k = static_cast<int>(base::RuneCount(text));
      // The extra 1 is the line break. With lines "x := 1" and "y", rune 7 exceeds 6 and becomes
      // rune 0 of "y", while rune 6 stays at the end of the first line.
      if (r > k && i != count - 1) {
        r -= k + 1;
        continue;
      }
      // A line's text can begin with spaces that the source doesn't have at the line's start. They
      // are counted here and taken off r, since they have no bytes to step over.
      int skip = 0;
      while (skip < copyLen(text) && text[static_cast<size_t>(skip)] == ' ' &&
             src.substr(static_cast<size_t>(line.Start()))
                     .substr(0, text.size() - static_cast<size_t>(skip)) !=
                 text.substr(static_cast<size_t>(skip))) {
        skip++;
      }
      int at = line.Start();
      for (int left = r - skip; left > 0 && at < copyLen(src); left--) {
        // At least one byte per step, so the walk moves on whatever width is decoded.
        at += std::max(1, base::DecodeRune(src.substr(static_cast<size_t>(at))).width);
      }
      return std::min(at, copyLen(src));
    }
    return b.Start;
  }
  if (const para* p = cachedPara(rec.block)) return p->sourceAt(src, r, before);
  return b.Start;
}

// Collects the opening markup of the inlines that p cuts, outermost first as they are stored. For
// "**bold**" and p = 3 the first child starts at 2, which gives "**". The bounds are strict: at
// either edge of an inline nothing is cut.
std::string viewState::openAt(int block, int p) {
  const std::string_view src = doc->Source();
  const std::span<const parser::Inline> in = doc->Inlines(block);
  std::string out;
  for (size_t i = 0; i < in.size(); i++) {
    const parser::Inline& n = in[i];
    if (!(n.Start < p && p < n.End)) continue;
    if (n.Kind == parser::InlineCode) {
      out += src.substr(static_cast<size_t>(n.Start), static_cast<size_t>(backtickRun(src, n)));
    } else if (wrapsChildren(n.Kind) && hasChildren(n, static_cast<int>(i))) {
      out +=
          src.substr(static_cast<size_t>(n.Start), static_cast<size_t>(in[i + 1].Start - n.Start));
    }
  }
  return out;
}

// For "see [ext](u) now" and p = 8 the link spans 4 to 12 and its last child ends at 8, which
// gives "](u)".
std::string viewState::closeAt(int block, int p) {
  const std::string_view src = doc->Source();
  const std::span<const parser::Inline> in = doc->Inlines(block);
  std::vector<std::string_view> parts;
  for (size_t i = 0; i < in.size(); i++) {
    const parser::Inline& n = in[i];
    if (!(n.Start < p && p < n.End)) continue;
    if (n.Kind == parser::InlineCode) {
      const int ticks = backtickRun(src, n);
      parts.push_back(src.substr(static_cast<size_t>(n.End - ticks), static_cast<size_t>(ticks)));
    } else if (wrapsChildren(n.Kind) && hasChildren(n, static_cast<int>(i))) {
      // Follows the siblings to the last child, the one whose subtree ends where the parent's
      // does.
      size_t c = i + 1;
      while (in[c].Next < n.Next) c = static_cast<size_t>(in[c].Next);
      parts.push_back(
          src.substr(static_cast<size_t>(in[c].End), static_cast<size_t>(n.End - in[c].End)));
    }
  }
  std::string out;
  // Gathered outermost first, so they are written in reverse for the innermost to close first.
  for (auto it = parts.rbegin(); it != parts.rend(); ++it) out += *it;
  return out;
}

std::string viewState::copyMarkdown(const std::vector<ui::SelectedText>& sel) {
  const std::string_view src = doc->Source();
  // No selection means the whole document.
  if (sel.empty()) return std::string(src);
  const ui::SelectedText& first = sel.front();
  const ui::SelectedText& last = sel.back();
  const elemInfo* rf = record(first.ID);
  const elemInfo* rl = record(last.ID);
  if (rf == nullptr || rl == nullptr) return copyText(sel);
  const elemInfo f = *rf;
  const elemInfo l = *rl;
  int start = srcAt(f, first.Start, /*before=*/false);
  int end = srcAt(l, last.End, /*before=*/true);

  const parser::Block fb = doc->Block(f.block);
  const parser::Block lb = doc->Block(l.block);
  bool toEnd = last.End >= static_cast<int>(base::RuneCount(last.Text));
  // A code block is drawn in chunks of kCodeChunkLines lines, so the end of this text is the
  // block's end only in its last chunk.
  if (lb.Kind == parser::KindCodeBlock && toEnd)
    toEnd = l.line + kCodeChunkLines >= doc->LineCount(l.block);
  // The line is -1 for rich text and 0 for the first chunk of code.
  const bool fromStart = first.Start == 0 && f.line <= 0;
  const bool oneBlock = f.block == l.block;

  if (fromStart) {
    if (fb.Kind == parser::KindTableCell) {
      // The first cell follows its row directly in block order. Its leading pipe is taken only
      // when the selection leaves the cell, so one cell copies as bare text.
      if (!oneBlock && f.block == fb.Parent + 1) start = lineStartBefore(src, start);
    } else if (fb.Kind == parser::KindCodeBlock) {
      // Fences are taken only when the whole block is selected; part of it copies as bare code.
      if (fb.Fenced && toEnd && oneBlock) start = lineStartBefore(src, fb.Start);
    } else {
      // Back to the line's start, to take in markers such as "# " or "- ".
      start = lineStartBefore(src, fb.Start);
    }
  }
  if (toEnd) {
    if (lb.Kind == parser::KindTableCell) {
      if (!oneBlock && lb.Next == doc->Block(lb.Parent).Next) end = lineEndAfter(src, lb.End);
    } else if (lb.Kind == parser::KindCodeBlock) {
      if (lb.Fenced && !lb.Open && fromStart && oneBlock) end = lb.End;
    } else {
      end = lineEndAfter(src, lb.End);
    }
  }
  // Ordered and kept within the source, since substr throws on a start past the end.
  const int lo = std::clamp(std::min(start, end), 0, copyLen(src));
  const int hi = std::clamp(std::max(start, end), 0, copyLen(src));
  return openAt(f.block, lo) +
         std::string(src.substr(static_cast<size_t>(lo), static_cast<size_t>(hi - lo))) +
         closeAt(l.block, hi);
}

transfer::Data viewState::copyData(const std::vector<ui::SelectedText>& sel) {
  const std::string md = copyMarkdown(sel);
  // Parsed with the document's own extensions, so the copy reads its markup as the view does. If
  // parsing fails, the HTML form holds the meta tag alone.
  parser::Document html(doc->Extensions());
  std::string htmlText = "<meta charset=\"utf-8\">";
  if (html.Set(md)) htmlText += html.HTML();
  return transfer::New({transfer::NewItem({transfer::Bytes("text/plain", copyText(sel)),
                                           transfer::Bytes("text/html", std::move(htmlText)),
                                           transfer::Bytes("text/markdown", md)})});
}

}  // namespace orvo::markdown
