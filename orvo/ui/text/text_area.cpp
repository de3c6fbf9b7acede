/*
 * Lays out, scrolls, hit-tests and paints a long text one paragraph at a time, keeping layouts
 * near the view and mere heights elsewhere. The index hs turns measured and estimated heights into
 * tops; since tops move as estimates are replaced, the scroll is tied to an anchor paragraph and
 * an offset in it. A frame calls layout(), which syncs with the buffer and settles the visible
 * range, then paint(), which relies on that range; edited() patches the index between frames. Text
 * being composed is not in the buffer but inserted at the caret for layout, and local() and
 * global() translate offsets across it.
 */
#include "orvo/ui/text/text_area.h"

#include <algorithm>
#include <cmath>

#include "base/utf8.h"
#include "orvo/internal/text/layout.h"
#include "orvo/internal/text/system.h"
#include "orvo/ui/paint/paint.h"
#include "orvo/ui/text/editor.h"

namespace orvo::ui {
namespace {

int runeCount(std::string_view s) { return static_cast<int>(base::RuneCount(s)); }

// The parameters every paragraph is laid out with: the element's, with
// trailing spaces kept (a caret after them must show) and no line limit.
text::Params paragraphParams(const text::Params& p) {
  text::Params out = p;
  out.Text.clear();
  out.KeepSpaces = true;
  out.MaxLines = 0;
  // Highlighted ranges are keyed per paragraph (paraLayout).
  out.Spans.clear();
  return out;
}

}  // namespace

// Even half periods show the caret, odd ones hide it. A quarter past the second half period the
// quotient is 2, so it shows, and next is the remaining three quarters. From the stop on next
// stays unset, so no further frame is asked for.
blinkPhase blinkAt(base::Duration t) {
  // Past the stop no frame comes for the blink, so the caret keeps the
  // phase it had then, whatever else draws a frame.
  t = std::clamp(t, base::Duration{}, base::Duration{kBlinkStop});
  blinkPhase phase;
  phase.on = (t / kBlinkHalf) % 2 == 0;
  if (t < kBlinkStop) phase.next = kBlinkHalf - t % kBlinkHalf;
  return phase;
}

// The paragraph that holds the composed text, or -1, which matches no paragraph index.
int area::composePara(const editor& ed) const {
  if (ed.compose.empty()) return -1;
  return ed.buf.para(ed.editorSelection.caret);
}

void area::sync(editor& ed, const text::Params& p) {
  text::Params want = paragraphParams(p);
  std::vector<paragraph>& paras = ed.buf.paras;
  bool rebuild = false;
  // New parameters make each layout and height stale. A height of 0 marks a paragraph as
  // unmeasured, which paraLayout() and the index depend on.
  if (!known || want != params) {
    for (paragraph& q : paras) {
      q.layout.reset();
      q.compose.clear();
      q.spans.clear();
      q.h = 0;
    }
    params = std::move(want);
    known = true;
    wrappedOK = false;
    rebuild = true;
    // params carries no text, so this is an empty paragraph, and its row gives the height assumed
    // while nothing has been measured.
    std::shared_ptr<const text::Layout> empty = sys->Layout(params);
    line = empty != nullptr && !empty->Lines.empty() ? empty->Lines.front().Height : 0;
  }
  if (rebuild || version != ed.buf.version || hs.count() != static_cast<int>(paras.size())) {
    // Counted afresh, since the paragraphs may have been replaced without edited() keeping the
    // count.
    laid = static_cast<int>(std::count_if(paras.begin(), paras.end(),
                                          [](const paragraph& q) { return q.layout != nullptr; }));
    hs.reset(paras);
    version = ed.buf.version;
    anchor = std::clamp(anchor, 0, static_cast<int>(paras.size()) - 1);
  }
  auto [measured, unknown] = hs.sums(hs.count());
  int64_t count = hs.count() - unknown;
  // Unmeasured paragraphs are taken to be as high as the average measured one: heights of 20, 40
  // and 60 give 40.
  hs.est = count > 0 ? measured / static_cast<double>(count) : line;
}

// Takes note that the paragraphs in removed, which began at index at, were replaced by count new
// ones. Called after the buffer has changed.
void area::edited(editor& ed, int at, const std::vector<paragraph>& removed, int count) {
  for (const paragraph& q : removed) {
    if (q.layout != nullptr) laid--;
  }
  int gone = static_cast<int>(removed.size());
  int paras = static_cast<int>(ed.buf.paras.size());
  // The index can be patched when exactly one edit lies between it and the buffer. Otherwise
  // version stays behind, and the next sync() rebuilds the index.
  if (ed.buf.version == version + 1) {
    version = ed.buf.version;
    if (gone == count && hs.count() == paras) {
      // The same paragraphs stand, changed: only their heights are unknown.
      for (int i = 0; i < gone; ++i) {
        float h = removed[static_cast<size_t>(i)].h;
        if (h > 0) hs.add(at + i, -h, 1);
      }
    } else {
      hs.reset(ed.buf.paras);
    }
  }
  // An anchor below the edit moves with its paragraph: with anchor 10, replacing 1 paragraph at 4
  // by 3 makes it 12, so the view does not jump.
  if (anchor >= at + gone) {
    anchor += count - gone;
  } else if (anchor >= at && gone != count) {
    // The anchor's paragraph went; the view holds on to the edit's start.
    anchor = at;
    anchorOff = 0;
  }
  anchor = std::clamp(anchor, 0, paras - 1);
  reveal = true;
}

// Returns paragraph i's layout, making it if there is none or if its composed text or highlighted
// ranges changed. Measuring can replace an estimate, so tops read from hs before the call may be
// out of date after it.
const text::Layout& area::paraLayout(editor& ed, int i) {
  std::vector<paragraph>& paras = ed.buf.paras;
  i = std::clamp(i, 0, static_cast<int>(paras.size()) - 1);
  paragraph& q = paras[static_cast<size_t>(i)];
  bool composing = composePara(ed) == i;
  const std::string& compose = composing ? ed.compose : std::string();
  std::string key = ed.rangeKey(ed.buf.start(i), ed.buf.end(i));
  if (q.layout != nullptr && q.compose == compose && q.spans == key) return *q.layout;
  text::Params p = params;
  p.Spans = key;
  p.Text = ed.buf.text(i);
  if (composing) {
    int at = ed.editorSelection.caret - ed.buf.start(i);
    // The caret counts runes while insert() takes bytes, so the offset is converted first.
    p.Text.insert(base::ByteOffsetOfRune(p.Text, static_cast<size_t>(at)), compose);
  }
  std::shared_ptr<const text::Layout> made = sys->LayoutFrom(q.layout.get(), p);
  float h = made->Height;
  if (q.layout == nullptr) laid++;
  // Brings the index in line with the new height: rebuilt if it covers another number of
  // paragraphs, corrected by the difference if the height was known (20 to 60 adds 40), else the
  // paragraph moves from unknown to measured.
  if (hs.count() != static_cast<int>(paras.size())) {
    q.h = h;
    hs.reset(paras);
  } else if (q.h > 0) {
    hs.add(i, h - q.h, 0);
  } else {
    hs.add(i, h, -1);
  }
  q.layout = std::move(made);
  q.compose = compose;
  q.spans = std::move(key);
  q.h = h;
  return *q.layout;
}

// Buffer offset to offset in paragraph p's layout. With the paragraph at 100, the caret at 105 and
// 3 composed runes, 105 gives 5 and 106 gives 6 + 3 = 9: the caret itself stays before the
// composed text.
int area::local(const editor& ed, int p, int off) const {
  int l = off - ed.buf.start(p);
  if (composePara(ed) == p && off > ed.editorSelection.caret) l += runeCount(ed.compose);
  return std::max(l, 0);
}

// The inverse of local(). In the same example 9 gives 106, while 6 and 7, inside the composed
// text, have no place in the buffer and fall back to the caret, 105.
int area::global(const editor& ed, int p, int l) const {
  int start = ed.buf.start(p);
  if (composePara(ed) == p) {
    int caret = ed.editorSelection.caret - start;
    int runes = runeCount(ed.compose);
    if (l >= caret + runes) {
      l -= runes;
    } else if (l > caret) {
      l = caret;
    }
  }
  return std::min(start + std::max(l, 0), ed.buf.end(p));
}

// inside counts runes into the composed text. The y returned is measured from the top of the first
// paragraph, without the scroll.
areaCaret area::caretAt(editor& ed, int off, int inside) {
  int p = ed.buf.para(off);
  const text::Layout& l = paraLayout(ed, p);
  const editorSelection& sel = ed.editorSelection;
  uint8_t affinity = off == sel.caret ? sel.caretAffinity : text::CaretPosition::Downstream;
  text::CaretBox box = l.CaretAt({local(ed, p, off) + inside, affinity});
  return {box.X, hs.top(p) + box.Y, box.Height};
}

std::pair<int, int> area::lineEdges(editor& ed, int off) {
  int p = ed.buf.para(off);
  const text::Layout& l = paraLayout(ed, p);
  if (l.Lines.empty()) return {ed.buf.start(p), ed.buf.end(p)};
  int at = local(ed, p, off);
  size_t k = l.Lines.size() - 1;
  for (size_t i = 0; i < l.Lines.size(); ++i) {
    int64_t end = l.Lines[i].End;
    bool lastLine = i + 1 == l.Lines.size();
    // At a soft wrap one row's end is the next one's start, and the offset belongs to the next:
    // rows 0-5 and 5-9 put 5 in the second. Where the next row starts later, as in 0-5 and 6-9, 5
    // stays in the first.
    if (end > at || (end == at && (lastLine || l.Lines[i + 1].Start > at))) {
      k = i;
      break;
    }
  }
  const text::Line& row = l.Lines[k];
  return {global(ed, p, static_cast<int>(row.Start)), global(ed, p, static_cast<int>(row.End))};
}

text::CaretPosition area::hitPosition(editor& ed, bool withCompose, float x, double y) {
  y = std::max(y, 0.0);
  int count = static_cast<int>(ed.buf.paras.size());
  int i = hs.at(y);
  // The first guess may rest on estimates, and laying out a paragraph can move its edges away from
  // y, so the walk checks again after each layout. The step limit ends it should it swing between
  // neighbours.
  for (int steps = 0; steps < count; ++steps) {
    const text::Layout& l = paraLayout(ed, i);
    double top = hs.top(i);
    if (y < top && i > 0) {
      i--;
      continue;
    }
    if (y >= hs.top(i + 1) && i < count - 1) {
      i++;
      continue;
    }
    text::CaretPosition pos = l.PositionAt(x, static_cast<float>(y - top));
    if (withCompose) {
      int composing = composePara(ed);
      // In this mode the result indexes the text with the composition inserted, so paragraphs
      // after the composing one are shifted by its length.
      int before = composing >= 0 && composing < i ? runeCount(ed.compose) : 0;
      return {ed.buf.start(i) + pos.Index + before, pos.Affinity};
    }
    return {global(ed, i, static_cast<int>(pos.Index)), pos.Affinity};
  }
  return {ed.buf.n, text::CaretPosition::Upstream};
}

void area::setScroll(double y) {
  scroll = y;
  anchor = hs.at(y);
  anchorOff = y - hs.top(anchor);
}

void area::place(editor& ed, float vh, float padTop, float padBottom) {
  int count = static_cast<int>(ed.buf.paras.size());
  anchor = std::clamp(anchor, 0, count - 1);
  paraLayout(ed, anchor);
  first = anchor;
  // Goes up until the paragraphs laid out above the scroll position also cover the top padding,
  // where text still shows.
  while (first > 0 && padTop > hs.top(anchor) + anchorOff - hs.top(first)) {
    first--;
    paraLayout(ed, first);
  }
  // Shaping may have measured the paragraphs above: the anchor's top moved,
  // and the scroll moves with it so the anchor stays put on screen.
  setScroll(std::max(0.0, hs.top(anchor) + anchorOff));
  double bottom = scroll + vh + padBottom;
  for (last = first;; last++) {
    // Laid out before the bottom is tested, so the test uses this paragraph's measured height, not
    // an estimate.
    paraLayout(ed, last);
    if (last == count - 1 || hs.top(last + 1) >= bottom) break;
  }
}

double area::layout(editor& ed, const text::Params& p, float height, float padTop, float padBottom,
                    double& scrollY) {
  sync(ed, p);
  ed.viewHeight = height;
  // A scrollY that differs from the value handed out last time was moved by the caller and sets a
  // new anchor; otherwise the old anchor holds, even if tops have shifted.
  if (scrollY != lastScroll) setScroll(scrollY);
  place(ed, height, padTop, padBottom);
  if (reveal) {
    reveal = false;
    int caret = ed.editorSelection.caret;
    int inside = ed.compose.empty() ? 0 : ed.composeCaret;
    areaCaret c = caretAt(ed, caret, inside);
    if (scroll > c.y) {
      setScroll(c.y);
    } else if (c.y + c.h > scroll + height) {
      // Measure upwards first, so that the scroll is set from measured
      // tops and the caret does not land off its target later.
      int cp = ed.buf.para(caret);
      double need = c.y + c.h - hs.top(cp);
      for (int j = cp - 1; j >= 0 && need < height; --j) {
        paraLayout(ed, j);
        need += hs.top(j + 1) - hs.top(j);
      }
      // The measuring above may have moved the caret's top, so it is looked up again before the
      // scroll is set.
      c = caretAt(ed, caret, inside);
      setScroll(c.y + c.h - height);
    }
    place(ed, height, padTop, padBottom);
  }
  int count = static_cast<int>(ed.buf.paras.size());
  double total = hs.top(count);
  // Text 500 high in a view of 200 scrolls to at most 300; text shorter than the view stays at 0.
  double clamped = std::max(0.0, std::min(scroll, total - height));
  if (clamped != scroll) {
    setScroll(clamped);
    place(ed, height, padTop, padBottom);
    total = hs.top(count);
  }
  scrollY = scroll;
  lastScroll = scroll;
  // Layouts are dropped once they outnumber the visible ones by more than the slack, not on each
  // frame. The heights stay in the paragraphs and the index, so no top moves.
  if (laid > last - first + kAreaSlack) {
    for (int j = 0; j < count; ++j) {
      if (j >= first - kAreaKeep && j <= last + kAreaKeep) continue;
      paragraph& q = ed.buf.paras[static_cast<size_t>(j)];
      if (q.layout == nullptr) continue;
      q.layout.reset();
      laid--;
    }
  }
  return total + padTop + padBottom;
}

std::vector<text::Rect> area::selectionRects(editor& ed, int j) {
  std::vector<text::Rect> rects;
  int start = ed.buf.start(j);
  int end = ed.buf.end(j);
  bool lastPara = j == static_cast<int>(ed.buf.paras.size()) - 1;
  const text::Layout& l = paraLayout(ed, j);
  for (const runeRange& r : ed.selectedRanges()) {
    if (r.start == r.end || r.start > end || r.end <= start) continue;
    int a = local(ed, j, std::max(r.start, start));
    int b = local(ed, j, std::min(r.end, end));
    // The selection runs over this paragraph's end, so its last row is marked as going on. For a
    // paragraph from 10 to 15 and a selection from 12 to 20, a is 2, b is 5 and goesOn is true.
    bool goesOn = r.end > end && !lastPara;
    rects = l.AppendSelection(std::move(rects), a, b, goesOn ? text::ToEnd::Yes : text::ToEnd::No);
  }
  return rects;
}

std::optional<base::Duration> area::paint(editor& ed, Painter& painter, float x, float y,
                                          const textStyle& style, const areaLook& look) {
  int count = static_cast<int>(ed.buf.paras.size());
  int composing = composePara(ed);
  for (int j = std::max(first, 0); j <= std::min(last, count - 1); ++j) {
    const text::Layout& l = paraLayout(ed, j);
    // Subtracted as doubles and narrowed afterwards: far down a long text a float could not hold
    // the top precisely enough.
    float top = y + static_cast<float>(hs.top(j) - scroll);
    std::vector<text::Rect> selected;
    if (look.focused) selected = selectionRects(ed, j);
    // Made last: finding a layout refills the editor's span lists.
    std::optional<spanPaint> spans = ed.rangeSpans(ed.buf.start(j), ed.buf.end(j));
    const spanPaint* sp = spans ? &*spans : nullptr;
    painter.textBackgrounds(l, sp, x, top, style);
    // Between backgrounds and glyphs, so the selection covers a run's background but not its text.
    for (const text::Rect& r : selected)
      painter.Fill({x + r.X, top + r.Y, r.W, r.H}, look.selection, 0);
    painter.textForeground(l, sp, x, top, look.text, style);
    if (j != composing) continue;
    int at = local(ed, j, ed.editorSelection.caret);
    for (const text::Rect& r : l.Selection(at, at + runeCount(ed.compose)))
      painter.Fill({x + r.X, top + r.Y + r.H - 3, r.W, 1}, look.text, 0);
  }
  if (!look.focused || !look.active || look.readOnly) return std::nullopt;
  blinkPhase phase = blinkAt(look.sinceBlink);
  if (phase.on && look.caretWidth > 0) {
    int inside = ed.compose.empty() ? 0 : ed.composeCaret;
    areaCaret c = caretAt(ed, ed.editorSelection.caret, inside);
    float scale = painter.scale > 0 ? painter.scale : 1;
    // Snapped to whole pixels so the caret stays sharp: at scale 2, 10.3 becomes 21 / 2 = 10.5.
    // The width is at least one pixel.
    float px = std::round((x + c.x) * scale) / scale;
    float py = std::round((y + static_cast<float>(c.y - scroll)) * scale) / scale;
    float w = std::max(1.0f, std::round(look.caretWidth * scale)) / scale;
    painter.Fill({px, py, w, c.h}, look.caret, 0);
  }
  return phase.next;
}

float area::wrappedHeight(editor& ed, const text::Params& p, int maxLines) {
  text::Params want = paragraphParams(p);
  // Kept at 1 or more, because a width of 0 means a single line without wrapping.
  want.Width = std::max(p.Width, 1.0f);
  // Paragraph by paragraph in either mode: a field's own string may hold a
  // paste of megabytes too, and only the paragraphs up to its maximum lines
  // are needed. The line limit is part of the key: the sum stops at it.
  if (wrappedOK && wrappedParams == want && wrappedVersion == ed.buf.version &&
      wrappedCompose == ed.compose && wrappedLines == maxLines)
    return wrapped;
  float limit = maxLines > 0 ? static_cast<float>(maxLines) * lineHeight() : 0;
  float sum = 0;
  int composing = composePara(ed);
  for (int i = 0; i < static_cast<int>(ed.buf.paras.size()); ++i) {
    // Stops between paragraphs, so the sum can exceed the limit: with a limit of 60 and heights of
    // 20 and 80 it returns 100.
    if (limit > 0 && sum >= limit) break;
    text::Params one = want;
    one.Text = ed.buf.text(i);
    if (i == composing) {
      int at = ed.editorSelection.caret - ed.buf.start(i);
      one.Text.insert(base::ByteOffsetOfRune(one.Text, static_cast<size_t>(at)), ed.compose);
    }
    sum += sys->Layout(one)->Height;
  }
  wrapped = sum;
  wrappedParams = std::move(want);
  wrappedVersion = ed.buf.version;
  wrappedCompose = ed.compose;
  wrappedLines = maxLines;
  wrappedOK = true;
  return wrapped;
}

void TextLines::Track(std::shared_ptr<editor> ed) { ed_ = std::move(ed); }

int TextLines::Count() const {
  return ed_ != nullptr ? static_cast<int>(ed_->buf.paras.size()) : 0;
}

ui::area* TextLines::current() const {
  if (ed_ == nullptr || ed_->area == nullptr || !ed_->area->known) return nullptr;
  ui::area& a = *ed_->area;
  // An edit since the last frame is caught up with here. Passing the area's own parameters changes
  // nothing in them, so the layouts are kept.
  if (a.version != ed_->buf.version || a.hs.count() != Count()) a.sync(*ed_, a.params);
  return a.line > 0 ? &a : nullptr;
}

float TextLines::fixedLine() const {
  if (ed_ != nullptr && ed_->area != nullptr && ed_->area->line > 0) return ed_->area->line;
  if (ed_ != nullptr && ed_->layout != nullptr && !ed_->layout->Lines.empty())
    return ed_->layout->Lines.front().Height;
  return kFallbackLine;
}

double TextLines::Top(int i) const {
  // Count() itself is allowed and gives the bottom of the last paragraph.
  if (ui::area* a = current()) return a->hs.top(std::clamp(i, 0, Count()));
  return i * static_cast<double>(fixedLine());
}

int TextLines::At(double y) const {
  if (ed_ == nullptr) return 0;
  if (ui::area* a = current()) return a->hs.at(std::max(0.0, y));
  int row = static_cast<int>(std::floor(y / fixedLine()));
  return std::clamp(row, 0, Count() - 1);
}

std::vector<int> TextLines::Rows(int i) const {
  std::vector<int> out;
  AppendRows(i, out);
  return out;
}

void TextLines::AppendRows(int i, std::vector<int>& out) const {
  ui::area* a = current();
  if (a == nullptr || i < 0 || i >= Count()) {
    out.push_back(0);
    return;
  }
  const text::Layout& l = a->paraLayout(*ed_, i);
  if (l.Lines.empty()) {
    out.push_back(0);
    return;
  }
  int start = ed_->buf.start(i);
  // Row starts are counted from the paragraph's start in buffer runes; a row that begins inside
  // composed text reports the caret's offset.
  for (const text::Line& row : l.Lines)
    out.push_back(a->global(*ed_, i, static_cast<int>(row.Start)) - start);
}

}  // namespace orvo::ui
