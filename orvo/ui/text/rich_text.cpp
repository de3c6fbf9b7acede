/*
 * Builds, measures and paints text made of styled spans. An element keeps its spans on the node,
 * where inline children are first merged in and a key is then derived from the result; calls that
 * take a plain list of spans turn it into a layout request of joined text and encoded spans.
 * Painting splits each line into runs of glyphs that share a span and draws backgrounds and lines
 * per run. The paint functions are put into the stages by installRichText, so it has to run before
 * an element with spans is painted.
 */
#include "orvo/ui/text/rich_text.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <mutex>

#include "base/std_log.h"
#include "orvo/internal/text/layout.h"
#include "orvo/internal/text/system.h"
#include "orvo/ui/core/context.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/core/state.h"
#include "orvo/ui/layout/layout.h"
#include "orvo/ui/paint/paint.h"
#include "orvo/ui/style/theme.h"
#include "orvo/ui/textbuf/span_cache.h"

namespace orvo::ui {

namespace {

// Made by the part of the toolkit that turns a text element's inline text
// and link children into spans; empty until that part is built.
std::function<void(node& e)>& inlineSpansSlot() {
  static std::function<void(node & e)> slot;
  return slot;
}

spanCache& cacheOf(state& st) {
  if (st.richSpans == nullptr) st.richSpans = std::make_unique<spanCache>();
  return *st.richSpans;
}

// The base style that measured and drawn spans inherit from.
text::Style richStyle(engine& rt, const Theme& theme) {
  text::Style style;
  style.Family = theme.Font;
  style.Size = theme.Rem(1);
  if (rt.host != nullptr) style.Lang = rt.host->locale();
  return style;
}

// The layout request of spans at width over the base style.
void measureParams(text::Params& out, const text::Style& style, std::span<const Span> spans,
                   float width) {
  // Reset first because the text is appended to, and a reused ring entry still holds its previous
  // request.
  out = text::Params{};
  for (const Span& s : spans) out.Text += s.Text;
  out.Style = style;
  out.Width = width;
  out.Spans = encodeSpans(spans);
}

}  // namespace

const text::Params& measureRing::params(const text::Style& style, std::span<const Span> spans,
                                        float width) {
  // Empty spans mark a slot that has not been filled, so a request for no spans never matches and
  // takes a new slot each time.
  for (const entry& e : measured) {
    if (e.params.Width == width && e.params.Style == style && !e.spans.empty() &&
        std::ranges::equal(e.spans, spans)) {
      return e.params;
    }
  }
  // A miss overwrites the slot written longest ago, even if it was matched recently, so the
  // returned reference keeps its content only until the ring comes round to it again.
  entry& e = measured[static_cast<size_t>(nextMeasured)];
  nextMeasured = (nextMeasured + 1) % static_cast<int>(measured.size());
  e.spans.assign(spans.begin(), spans.end());
  measureParams(e.params, style, spans, width);
  return e.params;
}

node* coreRichText(context& c, std::span<const Span> spans) {
  installRichText();
  node* n = c.newElement(Kind::kText);
  n->spans.assign(spans.begin(), spans.end());
  if (n->st != nullptr) {
    n->text = cacheOf(*n->st).join(spans);
  } else {
    for (const Span& s : spans) n->text += s.Text;
  }
  return n;
}

void setInlineSpans(std::function<void(node& e)> fn) { inlineSpansSlot() = std::move(fn); }

const std::string& spansFromRuns(node& e) {
  // The merge rewrites e.spans, so it comes before the key is made from them. The flag is set even
  // when the slot is empty, so such an element is not merged by a function installed later.
  if (e.first != nullptr && !e.merged) {
    e.merged = true;
    if (inlineSpansSlot()) {
      inlineSpansSlot()(e);
    } else {
      static std::once_flag told;
      std::call_once(told, [] {
        base::Print("ui: styles of inline text children are not available yet; drawn plain");
      });
    }
  }
  // A key that is already there is returned unchanged, so new spans take effect only once it has
  // been cleared.
  if (e.spans.empty() || !e.rare().spansKey.empty() || e.st == nullptr) return e.rare().spansKey;
  spanCache& cache = cacheOf(*e.st);
  cache.update(e.spans);
  e.more().spansKey = cache.key;
  return e.rare().spansKey;
}

bool paintSpans(const node& e, spanPaint& out) {
  if (e.spans.empty() || e.st == nullptr) return false;
  spanCache& cache = cacheOf(*e.st);
  // spansFromRuns leaves a key after updating the cache, so without one the cache is brought up to
  // date here. The pointers handed out lead into the element and its cache and hold only while
  // both stay unchanged.
  if (e.rare().spansKey.empty()) cache.update(e.spans);
  if (!cache.paints) return false;
  out.spans = &e.spans;
  out.styles = &cache.styles;
  return true;
}

std::pair<float, float> measureSpans(engine& rt, const Theme& theme, float width,
                                     std::span<const Span> spans) {
  const text::Params& params = rt.measuring.params(richStyle(rt, theme), spans, width);
  std::shared_ptr<const text::Layout> l = textSystem(rt).LayoutFrom(nullptr, params);
  if (l == nullptr) return {0, 0};
  return {l->Width, l->Height};
}

std::pair<float, float> measureSpansOnce(engine& rt, const Theme& theme, float width,
                                         std::span<const Span> spans) {
  // A request of its own leaves the ring alone, so single measurements do not push out entries
  // that repeated ones would match.
  text::Params params;
  measureParams(params, richStyle(rt, theme), spans, width);
  std::shared_ptr<const text::Layout> l = textSystem(rt).Shape(params);
  if (l == nullptr) return {0, 0};
  return {l->Width, l->Height};
}

float measureSpansWidth(engine& rt, const Theme& theme, std::span<const Span> spans) {
  // One span (a table cell's run) goes to the text system as it is, with no
  // request text joined and no span string encoded and decoded again.
  if (spans.size() == 1) {
    return textSystem(rt).RunWidth(richStyle(rt, theme), textSpanOf(spans[0], /*end=*/0),
                                   spans[0].Text);
  }
  text::Params params;
  measureParams(params, richStyle(rt, theme), spans, 0);
  return textSystem(rt).NaturalWidth(params);
}

std::pair<float, float> Painter::MeasureText(float width, const std::vector<Span>& spans) {
  if (rt == nullptr) return {0, 0};
  return measureSpans(*rt, Theme(), width, spans);
}

std::pair<float, float> Painter::RichText(float x, float y, float width,
                                          const std::vector<Span>& spans) {
  if (rt == nullptr) return {0, 0};
  installRichText();
  const ui::Theme& theme = Theme();
  // This is the ring MeasureText uses, so drawing right after measuring the same spans at the same
  // width finds the request ready.
  const text::Params& params = rt->measuring.params(richStyle(*rt, theme), spans, width);
  std::shared_ptr<const text::Layout> l = textSystem(*rt).LayoutFrom(nullptr, params);
  if (l == nullptr) return {0, 0};
  spanCache cache;
  cache.update(spans);
  spanPaint sp{&spans, &cache.styles};
  textStyle style;
  style.size = theme.Rem(1);
  textLayout(*l, cache.paints ? &sp : nullptr, x, y, theme.Text, style);
  return {l->Width, l->Height};
}

void spanRuns(const spanPaint& sp, const text::Line& line,
              const std::function<void(float x0, float x1, int span, int first, int end)>& f) {
  const std::vector<text::Glyph>& glyphs = line.Glyphs;
  size_t first = 0;
  while (first < glyphs.size()) {
    // Take three glyphs of width 10 at 0, 10 and 20, the first two in span 0 and the last in span
    // 1: f gets 0 to 20 with glyphs 0 to 2, then 20 to 30 with glyphs 2 to 3, the end being
    // exclusive.
    int k = sp.spanAt(glyphs[first].Cluster);
    float x0 = glyphs[first].X, x1 = glyphs[first].X + glyphs[first].Advance;
    size_t end = first + 1;
    for (; end < glyphs.size() && sp.spanAt(glyphs[end].Cluster) == k; end++) {
      // Glyphs are not assumed to rise in X, so right-to-left text also gets its full extent.
      x0 = std::min(x0, glyphs[end].X);
      x1 = std::max(x1, glyphs[end].X + glyphs[end].Advance);
    }
    f(x0, x1, k, static_cast<int>(first), static_cast<int>(end));
    first = end;
  }
}

namespace {

// Runs f with p's transform multiplied by the transform of the inline child
// holding text position at, when the text has moved inline children.
template <class F>
void inlineMoved(Painter& p, bool moved, int64_t at, F&& f) {
  if (!moved) {
    f();
    return;
  }
  // The child's transform is combined with the painter's for this one call, then the old one is
  // put back so that the next run does not inherit it.
  scene::Affine kept = p.transform;
  scene::Affine t = p.inlineTransform(at);
  if (t.Set) p.transform = kept.Mul(t);
  f();
  p.transform = kept;
}

// Points above the baseline where a padded or rounded run background
// starts, and its height, per point of font size.
constexpr float kPillAscent = 0.98f;
// At size 20 without padding the box starts 19.6 above the baseline and is 26.4 high, so it ends
// 6.8 below.
constexpr float kPillHeight = 1.32f;
// The horizontal padding of a rounded run without padding, per point of
// font size (capped at the radius).
constexpr float kPillPadding = 0.22f;

// Whether some span of the text paints pred's part. Most rich text has
// neither run backgrounds nor lines: its lines are then not walked glyph
// by glyph for runs that would each draw nothing.
template <class Pred>
bool anySpan(const spanPaint& sp, Pred pred) {
  return sp.spans != nullptr && std::any_of(sp.spans->begin(), sp.spans->end(), pred);
}

}  // namespace

void runBackgrounds(Painter& p, const spanPaint& sp, const text::Layout& l, int li, float x,
                    float y) {
  if (!anySpan(sp, [](const Span& s) { return s.Background.A != 0; })) return;
  const text::Line& line = l.Lines[static_cast<size_t>(li)];
  bool moved = p.inlineText != nullptr && p.inlineTransforms();
  spanRuns(sp, line, [&](float x0, float x1, int k, int first, int) {
    if (k < 0) return;
    const Span& s = (*sp.spans)[static_cast<size_t>(k)];
    if (s.Background.A == 0) return;
    const text::Glyph& g = line.Glyphs[static_cast<size_t>(first)];
    inlineMoved(p, moved, g.Cluster, [&] {
      if (s.Radius > 0 || s.PaddingX > 0 || s.PaddingY > 0) {
        float size = g.Size;
        // Explicit padding on either axis is taken as given, even a horizontal 0. A rounded run
        // without any gets the smaller of 0.22 times the size and its radius: at size 20, radius 8
        // gives 4.4 and radius 3 gives 3.
        float px = s.PaddingX > 0 || s.PaddingY > 0 ? std::max(s.PaddingX, 0.f)
                                                    : std::min(kPillPadding * size, s.Radius);
        float py = std::max(s.PaddingY, 0.f);
        p.Fill({x + x0 - px, y + line.Baseline - s.BaselineShift - kPillAscent * size - py,
                x1 - x0 + 2 * px, kPillHeight * size + 2 * py},
               s.Background, s.Radius);
        return;
      }
      p.Fill({x + x0, y + line.Y, x1 - x0, line.Height}, s.Background, 0);
    });
  });
}

void runDecorations(Painter& p, const spanPaint& sp, const text::Layout& l, int li, float x,
                    float y, Color colour, const textStyle& style) {
  if (!anySpan(sp, [](const Span& s) {
        return s.Underline || s.WavyUnderline || s.DottedUnderline || s.Strikethrough;
      }))
    return;
  const text::Line& line = l.Lines[static_cast<size_t>(li)];
  bool moved = p.inlineText != nullptr && p.inlineTransforms();
  spanRuns(sp, line, [&](float, float, int k, int first, int end) {
    if (k < 0) return;
    const Span& s = (*sp.spans)[static_cast<size_t>(k)];
    // Only the fields decorationRun reads; the strings stay empty.
    textStyle d;
    d.underline = s.Underline || s.WavyUnderline || s.DottedUnderline;
    d.wavy = s.WavyUnderline;
    d.dotted = s.DottedUnderline;
    d.strike = s.Strikethrough;
    d.solid = s.solid;
    if (!d.underline && !d.strike) return;
    // The element's own values come first and the span's replace them where it sets any, so a span
    // with only a colour keeps the element's thickness and offset.
    d.decoColor = style.decoColor;
    d.decoThick = style.decoThick;
    d.decoOffset = style.decoOffset;
    d.decoOffsetSet = style.decoOffsetSet;
    if (auto [set, c] = s.decorationColor(); set) d.decoColor = c;
    if (s.DecorationThickness > 0) d.decoThick = s.DecorationThickness;
    if (auto [set, offset] = s.underlineOffset(); set) {
      d.decoOffset = offset;
      d.decoOffsetSet = true;
    }
    Color text = sp.color(k, colour);
    // Nothing is drawn for an explicitly transparent line colour, nor for an unset one over
    // transparent text. An unset colour over visible text passes on with alpha 0.
    if (d.decoColor.A == 0 && (s.decoColorSet || text.A == 0)) return;
    inlineMoved(p, moved, line.Glyphs[static_cast<size_t>(first)].Cluster,
                [&] { p.decorationRun(l, li, first, end, x, y, text, d); });
  });
}

void installRichText() {
  // Reached on each rich text call, so the stages are filled once and one replaced later is not
  // overwritten.
  static std::once_flag once;
  std::call_once(once, [] {
    stages().paintSpans = paintSpans;
    stages().spanBackgrounds = runBackgrounds;
    stages().spanLines = runDecorations;
  });
}

}  // namespace orvo::ui
