// Text sizing: the text system's request for a text element, and the
// element's small text cache kept in its state (the leaf widths and the two
// most recent layouts), so that measuring at one width and laying out at
// another shapes each once, and an unchanged text is not shaped again in
// the next frame.

#include <algorithm>

#include "orvo/internal/text/layout.h"
#include "orvo/internal/text/system.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/layout/layout.h"
#include "orvo/ui/text/rich_text.h"

namespace orvo::ui {
namespace {

constexpr float kDefaultFontSize = 14;

// The state's text cache, emptied when the text system's generation moved on.
heldText& heldOf(node& e) {
  engine& rt = *e.c->rt;
  heldText& held = e.st->text.held;
  if (held.gen != rt.gen) {
    held.clear();
    held.gen = rt.gen;
  }
  return held;
}

}  // namespace

void heldText::clear() {
  gen = 0;
  std::string kept = std::move(leafKey.Text);
  kept.clear();
  leafKey = text::Params{};
  leafKey.Text = std::move(kept);
  leaf = {};
  leafSingle = false;
  leafOK = false;
  at = {};
  next = 0;
}

text::System& textSystem(engine& rt) {
  return rt.text != nullptr ? *rt.text : text::System::Shared();
}

text::Params textParams(node& e, float width) {
  textStyle s = resolvedText(e);
  text::Params p;
  p.Style.Family = s.family;
  p.Style.Size = s.size;
  p.Style.Weight = s.weight;
  p.Style.Italic = s.italic;
  p.Style.LineHeight = s.lineHeight;
  // A fixed line height is in points; the text system takes a multiple of the size.
  if (s.fixedLine && s.lineHeight > 0)
    p.Style.LineHeight = s.lineHeight / (s.size > 0 ? s.size : kDefaultFontSize);
  p.Style.LetterSpacing = s.spacing;
  p.Style.Features = s.features;
  p.Style.Lang = s.lang;
  p.Style.TabSize = s.tabSize;
  p.Text = e.text;
  p.Spans = textSpans(e);
  p.Width = width;
  p.MaxLines = e.maxLines;
  p.Ellipsis = e.extra().ellipsis;
  p.NoWrap = e.noWrap;
  p.Balance = e.balance;
  p.Pretty = e.pretty;
  p.KeepSpaces = e.keepSpaces;
  p.RTL = isRTL(e);
  if (s.align == kAlignCenter) {
    p.Align = text::AlignCenter;
  } else if (isRTL(e)) {
    p.Align = s.align == kAlignEnd ? text::AlignLeft : text::AlignRight;
  } else {
    p.Align = s.align == kAlignEnd ? text::AlignEnd : text::AlignStart;
  }
  return p;
}

std::pair<float, float> textWidths(node& e) {
  engine& rt = *e.c->rt;
  text::Params p = textParams(e, 0);
  p.MaxLines = 0;
  heldText& held = heldOf(e);
  if (held.leafOK && held.leafSingle == e.single && held.leafKey.Text == p.Text &&
      held.leafKey == p) {
    return {held.leaf[0], held.leaf[1]};
  }
  text::System& sys = textSystem(rt);
  std::shared_ptr<const text::Layout> widest = sys.LayoutFrom(nullptr, p);
  float maxW = widest != nullptr ? widest->Width : 0;
  std::pair<float, float> pair{maxW, maxW};
  if (e.noWrap) {
    pair = {maxW, maxW};
  } else if (e.single) {
    // A single line can shrink to nothing; it is truncated.
    pair = {maxW, 0};
  } else {
    text::Params narrow = p;
    narrow.Width = 1;
    narrow.NoBreakWords = true;
    std::shared_ptr<const text::Layout> runs = sys.LayoutFrom(nullptr, narrow);
    pair = {maxW, runs != nullptr ? runs->Width : 0};
  }
  held.leafKey = std::move(p);
  held.leafSingle = e.single;
  held.leaf = {pair.first, pair.second};
  held.leafOK = true;
  return pair;
}

std::shared_ptr<const text::Layout> textLayout(node& e, float width) {
  engine& rt = *e.c->rt;
  text::Params p = textParams(e, width);
  heldText& held = heldOf(e);
  for (const std::shared_ptr<const text::Layout>& l : held.at) {
    if (l != nullptr && l->Params == p) return l;
  }
  // The slot written last is the most recent layout; the text system may
  // re-wrap it rather than shape again. A hit above does not count as use,
  // so the next new layout replaces the older slot.
  const text::Layout* previous = held.at[1 - held.next].get();
  std::shared_ptr<const text::Layout> made = textSystem(rt).LayoutFrom(previous, p);
  held.at[held.next] = made;
  held.next = 1 - held.next;
  return made;
}

}  // namespace orvo::ui
