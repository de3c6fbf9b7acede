/*
 * Folds the children of a text element into one paragraph and hands each child its share of the
 * result. Strings are joined first and each child gets a rune range counted from its parent's
 * text; the styled runs are built from the same tree, skipping the same hidden children, so that
 * they match the joined string. Once the root has a layout, the ranges become rectangles on the
 * nodes. Accessibility and the focus ring read those rectangles, so placement has to come before
 * them.
 */
#include "orvo/ui/text/inline_text.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "base/utf8.h"
#include "orvo/internal/text/layout.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/core/state.h"
#include "orvo/ui/layout/layout.h"
#include "orvo/ui/paint/paint.h"
#include "orvo/ui/text/rich_text.h"

namespace orvo::ui {
namespace {

// The factor applied to one alpha: 0 and 255 at the ends, rounded between.
uint8_t inlineFadedAlpha(uint8_t a, float f) {
  // Clamping on the 0 to 1 scale keeps the cast in range for factors below 0 or above 1. Half of
  // 255 is 127.5 and rounds to 128.
  float v = static_cast<float>(a) / 255.0f * f;
  if (v <= 0) return 0;
  if (v >= 1) return 255;
  return static_cast<uint8_t>(std::floor(255.0f * v + 0.5f));
}

Color fadeSpanColor(Color c, float f) {
  c.A = inlineFadedAlpha(c.A, f);
  return c;
}

// Appends the runs of e's children to out, each over its child's style.
void appendChildSpans(const node& e, std::vector<Span>& out);

// The runs a child contributes before its own style is applied.
void inlineChildRuns(const node& child, std::vector<Span>& runs) {
  // A child with children holds a composed text, so only its own part is taken here and the rest
  // comes from the recursion; pushing child.text would repeat the nested texts.
  if (child.first != nullptr) {
    if (!child.spans.empty()) {
      runs.insert(runs.end(), child.spans.begin(), child.spans.end());
    } else if (!child.rare().ownText.empty()) {
      runs.push_back(Span{.Text = child.rare().ownText});
    }
    appendChildSpans(child, runs);
  } else if (!child.spans.empty()) {
    runs.insert(runs.end(), child.spans.begin(), child.spans.end());
  } else {
    runs.push_back(Span{.Text = child.text});
  }
}

void appendChildSpans(const node& e, std::vector<Span>& out) {
  std::vector<Span> runs;
  for (const node* c = e.first; c != nullptr; c = c->next) {
    if (c->hidden) continue;
    runs.clear();
    inlineChildRuns(*c, runs);
    auto [style, factor] = spanStyle(*c);
    for (Span& run : runs) {
      // The run's own colours are faded before the merge because spanStyle has already faded the
      // style's; fading afterwards would dim those twice.
      if (factor < 1) run = faded(run, factor);
      out.push_back(over(run, style));
    }
  }
}

// Ranges count from the parent's text, so base carries the offset down: a child at 2 to 6 holding
// one at 2 to 4 puts the inner one at 4 to 6.
void inlineCutsOf(const node& e, int64_t base, std::vector<std::pair<int64_t, int64_t>>& out) {
  for (const node* c = e.first; c != nullptr; c = c->next) {
    if (c->hidden || c->extra().runes[0] == c->extra().runes[1]) continue;
    if (c->accessHidden) {
      out.emplace_back(base + c->extra().runes[0], base + c->extra().runes[1]);
      continue;
    }
    inlineCutsOf(*c, base + c->extra().runes[0], out);
  }
}

}  // namespace

bool isInlineChild(const node& e) { return e.parent != nullptr && e.parent->kind == Kind::kText; }

void inlineText(node& e) {
  // The flag marks that ownText already holds the text from before joining. Without it a second
  // call would save the joined text as the element's own and append the children again.
  if (!e.rare().paragraph) {
    e.more().ownText = e.text;
    e.more().paragraph = true;
  }
  std::string composed = e.rare().ownText;
  auto n = static_cast<int64_t>(base::RuneCount(composed));
  for (node* c = e.first; c != nullptr; c = c->next) {
    if (c->hidden) {
      c->moreExtra().runes = {n, n};
      continue;
    }
    // The child's text must already include its own children, so inner elements are composed
    // first: after "ab", a child "cd" that holds "ef" counts four runes and gets 2 to 6.
    auto count = static_cast<int64_t>(base::RuneCount(c->text));
    c->moreExtra().runes = {n, n + count};
    composed += c->text;
    n += count;
  }
  e.text = std::move(composed);
}

std::vector<Span> inlineSpans(node& e) {
  std::vector<Span> out;
  if (!e.spans.empty()) {
    out = e.spans;
  } else if (!e.rare().ownText.empty()) {
    out.push_back(Span{.Text = e.rare().ownText});
  }
  appendChildSpans(e, out);
  if (e.st != nullptr) {
    if (e.st->richSpans == nullptr) e.st->richSpans = std::make_unique<spanCache>();
    e.st->richSpans->inlineSpans = out;
  }
  return out;
}

std::pair<Span, float> spanStyle(const node& child) {
  const textBase& ts = child.ts;
  // Whoever set a property of textDecor wrote its rare block.
  const textDecor& decor = child.rare().decor;
  Span s;
  if ((ts.set & kTextFamily) != 0) s.Font = ts.family;
  if ((ts.set & kTextSize) != 0) s.Size = ts.size;
  if ((ts.set & kTextWeight) != 0) s.Weight = ts.weight;
  if ((ts.set & kTextItalic) != 0) s.Italic = ts.italic;
  if ((ts.set & kTextColor) != 0) {
    s.Color = ts.color;
    s.colorSet = ts.color.A == 0;
  }
  if ((ts.set & kTextUnderline) != 0 && decor.underline) {
    if (decor.wavy) {
      s.WavyUnderline = true;
    } else if (decor.dotted) {
      s.DottedUnderline = true;
    } else if (decor.solid) {
      s.solid = true;
    } else {
      s.Underline = true;
    }
  }
  if ((ts.set & kTextStrike) != 0) s.Strikethrough = decor.strike;
  if ((ts.set & kTextSpacing) != 0) {
    s.LetterSpacing = ts.spacing;
    s.NoLetterSpacing = ts.spacing == 0;
  }
  if ((ts.set & kTextFeatures) != 0) s.Features = ts.features;
  if ((ts.set & kTextLang) != 0) s.Lang = ts.lang;
  if ((ts.set & kTextDecoColor) != 0) {
    s.DecorationColor = decor.decoColor;
    s.decoColorSet = decor.decoColor.A == 0;
  }
  if ((ts.set & kTextDecoThick) != 0) s.DecorationThickness = decor.decoThick;
  if ((ts.set & kTextDecoOffset) != 0) {
    s.UnderlineOffset = decor.decoOffset;
    s.offsetSet = true;
  }
  if ((ts.set & kTextStroke) != 0) {
    s.strokeWidth = decor.strokeWidth;
    s.strokeColor = decor.strokeColor;
    s.strokeSet = true;
  }
  if ((ts.set & kTextShadow) != 0) {
    s.Shadow = {decor.shadow.x, decor.shadow.y, decor.shadow.blur, decor.shadow.color};
    s.shadowSet = true;
  }
  if ((ts.set & kTextBackground) != 0) {
    s.Background = decor.background;
  } else if (child.fill == kFillSolid && child.bg.A > 0) {
    s.Background = child.bg;
  }

  // Invisible wins over disabled, and opacity multiplies what is left: a dimmed disabled child at
  // opacity 0.5 ends at 0.25.
  float factor = 1;
  if ((child.flags & kFlagInvisible) != 0) {
    factor = 0;
  } else if ((child.flags & kFlagDisabled) != 0 && !child.undimmed) {
    factor = 0.5f;
  }
  if (child.opacitySet) factor *= child.opacity;
  if (factor < 1) {
    // A dimmed child fades what it shows, inherited colours included.
    textStyle resolved = resolvedText(child);
    // The inherited colour is written out because an unset one would be drawn at the parent's full
    // strength: with alpha 200 and a factor of 0.5 the style carries 100.
    s.Color = resolved.color;
    s.colorSet = false;
    s.DecorationColor = resolved.decoColor;
    s.decoColorSet = false;
    if (resolved.strokeWidth > 0) {
      s.strokeWidth = resolved.strokeWidth;
      s.strokeColor = resolved.strokeColor;
      s.strokeSet = true;
    }
    if (resolved.shadow.color.A > 0) {
      s.Shadow = {resolved.shadow.x, resolved.shadow.y, resolved.shadow.blur,
                  resolved.shadow.color};
      s.shadowSet = true;
    }
    s = faded(s, factor);
  }
  return {s, factor};
}

Span faded(const Span& s, float f) {
  Span out = s;
  // An unset colour is left unset so that it can still be inherited. A set one that fades to alpha
  // 0 gets the flag, or over would replace it with the style's colour.
  if (s.colorSet || s.Color.A > 0) {
    out.Color = fadeSpanColor(s.Color, f);
    out.colorSet = out.Color.A == 0;
  }
  if (s.decoColorSet || s.DecorationColor.A > 0) {
    out.DecorationColor = fadeSpanColor(s.DecorationColor, f);
    out.decoColorSet = out.DecorationColor.A == 0;
  }
  if (s.strokeSet) out.strokeColor = fadeSpanColor(s.strokeColor, f);
  if (s.shadowSet || s.Shadow.color.A > 0) {
    out.Shadow.color = fadeSpanColor(s.Shadow.color, f);
    out.shadowSet = true;
  }
  out.Background = fadeSpanColor(s.Background, f);
  return out;
}

Span over(const Span& run, const Span& style) {
  Span out = run;
  if (out.Font.empty()) out.Font = style.Font;
  if (out.Size == 0) out.Size = style.Size;
  if (out.Weight == 0) out.Weight = style.Weight;
  if (!out.colorSet && out.Color.A == 0) {
    out.Color = style.Color;
    out.colorSet = style.colorSet;
  }
  if (!out.decoColorSet && out.DecorationColor.A == 0) {
    out.DecorationColor = style.DecorationColor;
    out.decoColorSet = style.decoColorSet;
  }
  if (out.DecorationThickness == 0) out.DecorationThickness = style.DecorationThickness;
  if (!out.offsetSet && out.UnderlineOffset == 0) {
    out.UnderlineOffset = style.UnderlineOffset;
    out.offsetSet = style.offsetSet;
  }
  // Alpha 0 in the run lets the style's background through; no flag is consulted to tell a
  // transparent background from an unset one.
  if (out.Background.A == 0) out.Background = style.Background;
  if (!out.strokeSet) {
    out.strokeWidth = style.strokeWidth;
    out.strokeColor = style.strokeColor;
    out.strokeSet = style.strokeSet;
  }
  if (!out.shadowSet && out.Shadow.color.A == 0) {
    out.Shadow = style.Shadow;
    out.shadowSet = style.shadowSet;
  }
  if (!out.NoLetterSpacing && out.LetterSpacing == 0) {
    out.LetterSpacing = style.LetterSpacing;
    out.NoLetterSpacing = style.NoLetterSpacing;
  }
  if (out.Features.empty()) out.Features = style.Features;
  if (out.Lang.empty()) out.Lang = style.Lang;
  // These flags only add up: a run cannot switch off an italic or a line that the style turns on.
  out.Italic = out.Italic || style.Italic;
  out.Underline = out.Underline || style.Underline;
  out.WavyUnderline = out.WavyUnderline || style.WavyUnderline;
  out.DottedUnderline = out.DottedUnderline || style.DottedUnderline;
  out.solid = out.solid || style.solid;
  out.Strikethrough = out.Strikethrough || style.Strikethrough;
  return out;
}

void placeInline(node& root, node& e, int64_t base) {
  // Layout rectangles start at the content box, so the root's left and top border and padding are
  // added to get the coordinates the nodes use.
  float ox = root.x + root.border[3] + root.pad[3];
  float oy = root.y + root.border[0] + root.pad[0];
  for (node* c = e.first; c != nullptr; c = c->next) {
    std::vector<scene::Rect>& frags = c->moreExtra().frags;
    frags.clear();
    int64_t a = base + c->extra().runes[0], b = base + c->extra().runes[1];
    if (root.tl != nullptr && a < b) {
      for (const scene::Rect& r : root.tl->SelectionOn(a, b, text::ToEnd::No)) {
        if (r.W <= 0 && r.H <= 0) continue;
        frags.push_back({r.X + ox, r.Y + oy, r.W, r.H});
      }
    }
    if (frags.empty()) {
      c->x = c->y = c->w = c->h = 0;
    } else {
      float x0 = frags.front().X, y0 = frags.front().Y;
      // The box starts as a point and grows to the union of the fragments: a link split over two
      // lines of height 20 gets height 40, and may cover words that are not its own.
      float x1 = x0, y1 = y0;
      for (const scene::Rect& f : frags) {
        x0 = std::min(x0, f.X);
        y0 = std::min(y0, f.Y);
        x1 = std::max(x1, f.X + f.W);
        y1 = std::max(y1, f.Y + f.H);
      }
      c->x = x0;
      c->y = y0;
      c->w = x1 - x0;
      c->h = y1 - y0;
    }
    placeInline(root, *c, base + c->extra().runes[0]);
  }
}

void accessInline(const node& e, const std::function<bool(const node& child)>& ownNode,
                  const std::function<void(const node& child)>& add) {
  for (const node* c = e.first; c != nullptr; c = c->next) {
    // A skipped child takes its whole subtree with it. Because of the fragments test, placeInline
    // must have run for the current layout.
    if (c->hidden || (c->flags & kFlagInvisible) != 0 || c->accessHidden ||
        c->extra().frags.empty())
      continue;
    if (ownNode(*c)) {
      add(*c);
    } else {
      accessInline(*c, ownNode, add);
    }
  }
}

bool inlineOwnsNode(const node& child, bool exposed, bool staticText) {
  if (!exposed) return false;
  return !staticText || (child.flags & (kFlagPressTarget | kFlagFocusable)) != 0;
}

std::vector<std::pair<int64_t, int64_t>> accessCuts(const node& e) {
  std::vector<std::pair<int64_t, int64_t>> out;
  inlineCutsOf(e, 0, out);
  return out;
}

std::string accessText(const node& e) {
  std::vector<std::pair<int64_t, int64_t>> cuts = accessCuts(e);
  if (cuts.empty()) return e.text;
  std::string kept;
  size_t at = 0;
  for (auto [a, b] : cuts) {
    // Cuts count runes while the string is indexed in bytes. For "a secret b" the cut 2 to 8 keeps
    // "a " and " b", both spaces included.
    size_t from = base::ByteOffsetOfRune(e.text, static_cast<size_t>(a));
    size_t to = base::ByteOffsetOfRune(e.text, static_cast<size_t>(b));
    from = std::max(from, at);
    to = std::max(to, from);
    kept.append(e.text, at, from - at);
    at = to;
  }
  if (at < e.text.size()) kept.append(e.text, at);
  return kept;
}

void Painter::paintInline(node& e) {
  if (rt == nullptr || (e.flags & kFlagFocusable) == 0 || (e.flags & kFlagNoFocusRing) != 0 ||
      e.id != rt->focused || !rt->focusVisible)
    return;
  // Raised before the window test, so it is set even when the window has no focus and no ring is
  // drawn.
  rt->focusRead = true;
  if (!rt->windowFocused) return;
  for (const scene::Rect& f : e.extra().frags) focusRingOf(e, f, {2, 2, 2, 2});
}

void installInlineText() {
  // The merged runs replace e.spans, which inlineSpans reads as the element's own runs. A second
  // call would append the children again; the merged flag in spansFromRuns guards against that.
  setInlineSpans([](node& e) { e.spans = inlineSpans(e); });
}

}  // namespace orvo::ui
