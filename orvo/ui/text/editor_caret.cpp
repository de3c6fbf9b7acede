// The editor's caret moves that need the text's geometry: visual order
// through mixed-direction text, visual lines, vertical moves and pointer
// selection. A text area answers paragraph by paragraph; a single-line field
// or selectable text answers from its one layout of the display text. Without
// either (a field not laid out yet) caret stops are graphemes in text order,
// a line is the whole text, and an extended selection is the plain span
// between anchor and caret.

#include <algorithm>

#include "base/utf8.h"
#include "orvo/internal/text/layout.h"
#include "orvo/ui/text/editor.h"
#include "orvo/ui/textbuf/editor_words.h"

namespace orvo::ui {
namespace {

using text::CaretPosition;

int composeRunes(const editor& ed) { return static_cast<int>(base::RuneCount(ed.compose)); }

// The line of l holding index i: the first whose end is past it, or whose
// end is it when no next line starts there (a position at a wrap belongs to
// the line it ends); else the last line.
size_t lineHolding(const text::Layout& l, int64_t i) {
  for (size_t k = 0; k < l.Lines.size(); ++k) {
    const text::Line& row = l.Lines[k];
    if (row.End > i) return k;
    if (row.End == i && (k + 1 == l.Lines.size() || l.Lines[k + 1].Start != i)) return k;
  }
  return l.Lines.size() - 1;
}

// Sorted and merged where ranges touch or overlap.
std::vector<runeRange> merged(std::vector<runeRange> ranges) {
  std::sort(ranges.begin(), ranges.end(),
            [](const runeRange& a, const runeRange& b) { return a.start < b.start; });
  std::vector<runeRange> out;
  for (const runeRange& r : ranges) {
    if (!out.empty() && r.start <= out.back().end) {
      out.back().end = std::max(out.back().end, r.end);
    } else {
      out.push_back(r);
    }
  }
  return out;
}

}  // namespace

int editor::displayIndex(int p) const {
  if (!compose.empty() && p > editorSelection.caret) return p + composeRunes(*this);
  return p;
}

int editor::textIndex(int d) const {
  int runes = composeRunes(*this);
  int caret = editorSelection.caret;
  if (runes > 0) {
    if (d >= caret + runes) {
      d -= runes;
    } else if (d > caret) {
      d = caret;
    }
  }
  return std::clamp(d, 0, buf.n);
}

void editor::movePosition(int p, uint8_t affinity, bool extend) {
  ui::editorSelection& sel = editorSelection;
  coalesce = false;
  if (extend) {
    sel.caret = std::clamp(p, 0, buf.n);
    sel.caretAffinity = affinity;
    // Without a layout there are no visual ranges: the selection stays the
    // logical span between anchor and caret, which is then the same highlight.
    sel.visualSelection = area != nullptr || layout != nullptr;
    sel.selected = sel.visualSelection ? visualRanges() : std::vector<runeRange>{};
    revealCaret();
    return;
  }
  p = std::clamp(p, 0, buf.n);
  sel.caret = sel.anchor = p;
  sel.caretAffinity = sel.anchorAffinity = affinity;
  sel.visualSelection = false;
  sel.selected.clear();
  revealCaret();
}

std::vector<runeRange> editor::visualRanges() {
  const ui::editorSelection& sel = editorSelection;
  CaretPosition a{sel.anchor, sel.anchorAffinity};
  CaretPosition b{sel.caret, sel.caretAffinity};
  std::vector<runeRange> out;
  if (area) {
    if (b.Index < a.Index) std::swap(a, b);
    int pa = buf.para(static_cast<int>(a.Index));
    int pb = buf.para(static_cast<int>(b.Index));
    for (int p = pa; p <= pb; ++p) {
      const text::Layout& l = area->paraLayout(*this, p);
      CaretPosition from{0, CaretPosition::Downstream};
      if (p == pa) from = {area->local(*this, p, static_cast<int>(a.Index)), a.Affinity};
      CaretPosition to{area->local(*this, p, buf.end(p)), CaretPosition::Upstream};
      if (p == pb) to = {area->local(*this, p, static_cast<int>(b.Index)), b.Affinity};
      for (const text::Range& r : l.SelectionRanges(from, to)) {
        out.push_back({area->global(*this, p, static_cast<int>(r.Start)),
                       area->global(*this, p, static_cast<int>(r.End))});
      }
      if (p < pb) out.push_back({buf.end(p), buf.end(p) + 1});
    }
  } else if (layout) {
    a.Index = displayIndex(static_cast<int>(a.Index));
    b.Index = displayIndex(static_cast<int>(b.Index));
    for (const text::Range& r : layout->SelectionRanges(a, b)) {
      out.push_back({textIndex(static_cast<int>(r.Start)), textIndex(static_cast<int>(r.End))});
    }
  }
  std::erase_if(out, [](const runeRange& r) { return r.start >= r.end; });
  return merged(std::move(out));
}

void editor::visualNext(int direction, bool extend) {
  const ui::editorSelection& sel = editorSelection;
  if (area) {
    int p = buf.para(sel.caret);
    const text::Layout& l = area->paraLayout(*this, p);
    CaretPosition at{area->local(*this, p, sel.caret), sel.caretAffinity};
    CaretPosition to = l.MoveCaret(at, direction);
    if (to != at) {
      movePosition(area->global(*this, p, static_cast<int>(to.Index)), to.Affinity, extend);
      return;
    }
    // At the paragraph's visual edge the caret crosses to the next or the
    // previous paragraph, in reading order.
    bool rtl = !l.Lines.empty() && l.Lines.front().RTL;
    int reading = rtl ? -direction : direction;
    if (reading > 0 && p + 1 < static_cast<int>(buf.paras.size())) {
      movePosition(buf.start(p + 1), CaretPosition::Downstream, extend);
    } else if (reading < 0 && p > 0) {
      movePosition(buf.end(p - 1), CaretPosition::Upstream, extend);
    }
    return;
  }
  if (layout) {
    CaretPosition to = layout->MoveCaret({displayIndex(sel.caret), sel.caretAffinity}, direction);
    movePosition(textIndex(static_cast<int>(to.Index)), to.Affinity, extend);
    return;
  }
  int p = direction < 0 ? graphemes.prev(buf, sel.caret) : graphemes.next(buf, sel.caret);
  movePosition(p, sel.caretAffinity, extend);
}

void editor::collapseVisual(int direction) {
  const ui::editorSelection& sel = editorSelection;
  bool caretFirst = sel.caret < sel.anchor;
  bool toCaret = direction < 0 ? caretFirst : !caretFirst;
  const text::Layout* l = layout.get();
  int p = buf.para(sel.caret);
  if (area) l = p == buf.para(sel.anchor) ? &area->paraLayout(*this, p) : nullptr;
  if (l != nullptr) {
    auto xOf = [&](int at, uint8_t affinity) {
      int i = area ? area->local(*this, p, at) : displayIndex(at);
      return l->CaretAt({i, affinity}).X;
    };
    float caretX = xOf(sel.caret, sel.caretAffinity);
    float anchorX = xOf(sel.anchor, sel.anchorAffinity);
    toCaret = direction < 0 ? caretX < anchorX : caretX > anchorX;
  }
  int to = toCaret ? sel.caret : sel.anchor;
  uint8_t affinity = toCaret ? sel.caretAffinity : sel.anchorAffinity;
  movePosition(to, affinity, /*extend=*/false);
}

bool editor::caretParagraphRTL() {
  const text::Layout* l = layout.get();
  if (area) l = &area->paraLayout(*this, buf.para(editorSelection.caret));
  return l != nullptr && !l->Lines.empty() && l->Lines.front().RTL;
}

std::pair<int, int> editor::lineEdges(int p) {
  if (area) return area->lineEdges(*this, p);
  if (!layout || layout->Lines.empty()) return {0, buf.n};
  const text::Line& row = layout->Lines[lineHolding(*layout, displayIndex(p))];
  return {textIndex(static_cast<int>(row.Start)), textIndex(static_cast<int>(row.End))};
}

void editor::vertical(int lines, bool extend) {
  const ui::editorSelection& sel = editorSelection;
  float x = 0;
  double top = 0;
  float h = 0;
  double height = 0;
  if (area) {
    areaCaret c = area->caretAt(*this, sel.caret, compose.empty() ? 0 : composeCaret);
    x = c.x;
    top = c.y;
    h = c.h;
    height = area->hs.top(static_cast<int>(buf.paras.size()));
  } else if (layout) {
    text::CaretBox c = layout->CaretAt({displayIndex(sel.caret), sel.caretAffinity});
    x = c.X;
    top = c.Y;
    h = c.Height;
    height = layout->Height;
  } else {
    // Not laid out yet: no line is above or below the caret.
    return;
  }
  if (!hasDesired) {
    desiredX = x;
    hasDesired = true;
  }
  double y = top + h * 0.5 + static_cast<double>(h) * lines;
  if (y < 0) {
    move(0, extend);
    return;
  }
  if (y > height) {
    move(buf.n, extend);
    return;
  }
  CaretPosition at;
  if (area) {
    at = area->hitPosition(*this, /*withCompose=*/false, desiredX, y);
  } else {
    at = layout->PositionAt(desiredX, static_cast<float>(y));
    at.Index = textIndex(static_cast<int>(at.Index));
  }
  movePosition(static_cast<int>(at.Index), at.Affinity, extend);
}

text::CaretPosition editor::hitPosition(float x, float y) {
  if (area) {
    return area->hitPosition(*this, /*withCompose=*/false, x - originX,
                             static_cast<double>(y - originY) + area->scroll);
  }
  if (!layout) return {0, CaretPosition::Downstream};
  CaretPosition at = layout->PositionAt(x - originX + scrollX, y - originY);
  return {textIndex(static_cast<int>(at.Index)), at.Affinity};
}

void editor::press(int clicks, int button, float x, float y, bool shift) {
  if (button != 0) return;
  // Nothing to hit before the text was laid out once.
  if (area ? !area->known : layout == nullptr) return;
  commitCompose();
  CaretPosition at = hitPosition(x, y);
  int p = static_cast<int>(at.Index);
  dragging = true;
  hasDesired = false;
  dragUnit = std::min(clicks, 3);
  ui::editorSelection& sel = editorSelection;
  if (clicks != 1) {
    sel.visualSelection = false;
    sel.selected.clear();
  }
  if (dragUnit == 1) {
    movePosition(p, at.Affinity, shift);
  } else {
    auto [start, end] = dragUnit == 2 ? wordAt(buf, p)
                        : multiline   ? lineEdges(p)
                                      : std::pair<int, int>{0, buf.n};
    sel.anchor = start;
    sel.caret = end;
    sel.anchorAffinity = sel.caretAffinity = CaretPosition::Downstream;
    coalesce = false;
  }
  dragStart = {sel.anchor, sel.caret};
  revealCaret();
}

void editor::drag(float x, float y) {
  CaretPosition at = hitPosition(x, y);
  int p = static_cast<int>(at.Index);
  ui::editorSelection& sel = editorSelection;
  if (dragUnit == 2) {
    auto [wordStart, wordEnd] = wordAt(buf, p);
    auto [firstStart, firstEnd] = dragStart;
    if (p < firstStart) {
      sel.caret = wordStart;
      sel.anchor = firstEnd;
    } else {
      sel.caret = std::max(wordEnd, firstEnd);
      sel.anchor = firstStart;
    }
    sel.visualSelection = false;
    sel.selected.clear();
  } else if (dragUnit == 1) {
    movePosition(p, at.Affinity, /*extend=*/true);
  }
  revealCaret();
}

}  // namespace orvo::ui
