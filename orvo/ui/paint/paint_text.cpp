// Text as display-list ops: line backgrounds, glyph records from the text
// system's atlases referenced by one glyph-run op per stage, and underlines
// and strike-throughs.

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "orvo/internal/text/layout.h"
#include "orvo/internal/text/system.h"
#include "orvo/internal/text/tables.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/core/state.h"
#include "orvo/ui/paint/glyph_replay.h"
#include "orvo/ui/paint/paint.h"

namespace orvo::ui {

uint8_t glyphAlpha(uint8_t a, float opacity) {
  float f = static_cast<float>(a) / 255 * opacity;
  if (f <= 0) return 0;
  if (f >= 1) return 255;
  return static_cast<uint8_t>(255 * f + 0.5f);
}

namespace {

bool anySpanShadow(const spanPaint* spans) {
  if (spans == nullptr || spans->spans == nullptr) return false;
  return std::ranges::any_of(*spans->spans, [](const Span& s) { return s.Shadow.color.A > 0; });
}

bool anySpanStroke(const spanPaint* spans) {
  if (spans == nullptr || spans->spans == nullptr) return false;
  return std::ranges::any_of(*spans->spans, [](const Span& s) {
    return s.setsStroke() && s.strokeWidth > 0 && s.strokeColor.A > 0;
  });
}

}  // namespace

uint8_t shadeOf(Color c) {
  const std::array<float, 256>& lin = text::detail::srgbToLinear();
  float y = 0.2126f * lin[c.R] + 0.7152f * lin[c.G] + 0.0722f * lin[c.B];
  return static_cast<uint8_t>(std::min(3, static_cast<int>(4 * y + 0.5f)));
}

bool Painter::lineCulled(const text::Line& line, float y) const {
  if (transform.Set || inlineMoved) return false;
  return y + line.Y > clip.Y + clip.H || y + line.Y + line.Height < clip.Y;
}

void placeMask(scene::Glyph& g, const text::GlyphImage& img, float x, float y) {
  g.X = x;
  g.Y = y;
  g.W = img.W;
  g.H = img.H;
  g.U = img.X;
  g.V = img.Y;
  g.UW = img.W;
  g.VH = img.H;
}

void placeImage(scene::Glyph& g, const text::GlyphImage& img, float penX, float baseline) {
  placeMask(g, img, img.Left + std::floor(penX), img.Top + baseline);
  g.Colored = img.Colored;
  g.Subpixel = img.Subpixel;
  g.Thin = img.Thin;
}

scene::Glyph Painter::glyphRecord(const text::GlyphImage& img, float penX, float baseline,
                                  Color c) {
  scene::Glyph g;
  placeImage(g, img, penX, baseline);
  g.Color = {c.R, c.G, c.B, glyphAlpha(c.A, opacity)};
  g.Wide = glyphWide(c);
  return g;
}

void Painter::placeGlyph(glyphBatch* batch, const text::Glyph& g, float px, float baseline, Color c,
                         uint8_t shade, std::vector<float>* tops) {
  rt->glyphsAsked++;
  text::GlyphImage img = rt->text->Glyph(g.Font, g.ID, scale, px, shade, opaque && !inlineMoved);
  if (!img.OK) return;
  scene::Glyph record = glyphRecord(img, px, baseline, c);
  moveGlyph(record, g.Cluster);
  if (batch != nullptr) {
    batchAdd(*batch, g.Font, g.ID, px, shade, img, record);
  } else {
    s->Glyphs.push_back(record);
    if (tops != nullptr) tops->push_back(img.Top);
  }
}

void Painter::textLayout(const text::Layout& l, const spanPaint* spans, float x, float y,
                         Color colour, const textStyle& style) {
  textBackgrounds(l, spans, x, y, style);
  if (inlineText != nullptr && inlineText->tl.get() == &l && stages().selection) {
    stages().selection(*this, l, x, y, style);
  }
  textForeground(l, spans, x, y, colour, style);
}

void Painter::textBackgrounds(const text::Layout& l, const spanPaint* spans, float x, float y,
                              const textStyle& style) {
  if (style.background.A == 0 && spans == nullptr) return;
  for (size_t li = 0; li < l.Lines.size(); li++) {
    const text::Line& line = l.Lines[li];
    if (lineCulled(line, y)) continue;
    if (style.background.A > 0 && line.Width > 0) {
      fill({line.X + x, y + line.Y, line.Width, line.Height}, 0, {}, style.background, {});
    }
    if (spans != nullptr && stages().spanBackgrounds) {
      stages().spanBackgrounds(*this, *spans, l, static_cast<int>(li), x, y);
    }
  }
}

bool Painter::glyphCulled(float px, float extent, float margin) const {
  if (transform.Set || inlineMoved) return false;
  return px - margin > (clip.X + clip.W) * scale || px + extent + margin < clip.X * scale;
}

void Painter::glyphOp(int32_t first) {
  auto end = static_cast<int32_t>(s->Glyphs.size());
  if (end <= first) return;
  scene::Op op;  // from an all-zero record: the opacity is in the glyph colours
  op.Kind = scene::OpKind::kGlyphs;
  op.Start = first;
  op.End = end;
  add(std::move(op));
}

namespace {

// Whether a span draws glyphs of its own among the text's (a wavy line is a
// path, kept in the glyph atlas) or gives its glyphs a wide colour (an index
// into this scene): more than the kept inks hold. Straight and dotted lines
// are fills, drawn again after a copy.
bool spansDrawMore(const spanPaint& sp) {
  return std::ranges::any_of(*sp.spans, [](const Span& s) {
    return s.WavyUnderline || (s.setsColor() && s.Color.hasWide());
  });
}

// Span i's ink: its end and the colour it sets, if any.
spanInk inkOf(const spanPaint& sp, size_t i) {
  spanInk ink{.end = (*sp.styles)[i].End};
  if (i < sp.spans->size() && (*sp.spans)[i].setsColor()) {
    ink.set = true;
    ink.colour = (*sp.spans)[i].Color;
  }
  return ink;
}

// The inks of the spans, none without spans. Spans reach here with both
// their lists (replayOf keeps the others out).
void inksOf(const spanPaint* spans, std::vector<spanInk>& out) {
  out.clear();
  if (spans == nullptr) return;
  for (size_t i = 0; i < spans->styles->size(); i++) out.push_back(inkOf(*spans, i));
}

// Whether kept holds the inks of the spans.
bool sameInks(const std::vector<spanInk>& kept, const spanPaint* spans) {
  if (spans == nullptr) return kept.empty();
  if (kept.size() != spans->styles->size()) return false;
  for (size_t i = 0; i < kept.size(); i++) {
    if (!(kept[i] == inkOf(*spans, i))) return false;
  }
  return true;
}

}  // namespace

void Painter::textForeground(const text::Layout& l, const spanPaint* spans, float x, float y,
                             Color colour, const textStyle& style) {
  if (rt == nullptr || rt->text == nullptr) return;
  text::System& ts = *rt->text;
  bool savedMoved = inlineMoved;
  inlineMoved = inlineTransforms();
  // Shadows under outlines under the fill, each stage one op.
  if (stages().textShadows != nullptr && (style.shadow.color.A > 0 || anySpanShadow(spans))) {
    stages().textShadows(*this, l, spans, x, y, colour, style);
  }
  bool styleStroke = style.strokeWidth > 0 && style.strokeColor.A > 0;
  if (stages().textStrokes != nullptr && (styleStroke || anySpanStroke(spans))) {
    stages().textStrokes(*this, l, spans, x, y, colour, style);
  }
  uint8_t shade = shadeOf(colour);
  glyphBatch* batch = ts.JoinsGlyphs() && !inlineMoved ? &rt->glyphRun : nullptr;
  if (batch != nullptr) batch->clear();
  auto first = static_cast<int32_t>(s->Glyphs.size());
  if (glyphReplay* kept = replayOf(l, spans, colour, style, batch)) {
    fillKeeping(*kept, l, spans, x, y, colour, style, shade);
    glyphOp(first);
    inlineMoved = savedMoved;
    return;
  }
  for (size_t li = 0; li < l.Lines.size(); li++) {
    const text::Line& line = l.Lines[li];
    if (lineCulled(line, y)) continue;
    float baseline = ts.Baseline((y + line.Baseline) * scale);
    fillLine(line, spans, x, baseline, colour, shade, batch, nullptr);
    if (spans != nullptr && stages().spanLines) {
      stages().spanLines(*this, *spans, l, static_cast<int>(li), x, y, colour, style);
    }
    if ((style.underline || style.strike) && !line.Glyphs.empty()) {
      decorations(l, static_cast<int>(li), 0, static_cast<int>(line.Glyphs.size()), x, y, colour,
                  style);
    }
  }
  glyphOp(first);
  inlineMoved = savedMoved;
}

bool Painter::fillLine(const text::Line& line, const spanPaint* spans, float x, float baseline,
                       Color colour, uint8_t shade, glyphBatch* batch, keptLine* keeping) {
  bool culled = false;
  for (const text::Glyph& g : line.Glyphs) {
    if (g.Object) continue;
    float px = (x + g.X) * scale;
    float extent = scale * (g.Size + g.Advance);
    if (glyphCulled(px, extent, 0)) {
      culled = true;
      continue;
    }
    if (keeping != nullptr) {
      keeping->maxStart = std::max(keeping->maxStart, px);
      keeping->minEnd = std::min(keeping->minEnd, px + extent);
    }
    Color c = spans != nullptr ? spans->color(spans->spanAt(g.Cluster), colour) : colour;
    // A span made transparent hides its glyphs.
    if (c != colour && c.A == 0) continue;
    placeGlyph(batch, g, px, baseline, c, c == colour ? shade : shadeOf(c),
               keeping != nullptr ? keeping->tops : nullptr);
  }
  if (batch != nullptr) batchFlush(*batch, baseline);
  return culled;
}

namespace {

// The kept fill being made again, in storage lent from one text's fill to
// the next: the lines copied from the old one and those filled afresh.
thread_local glyphReplay spareFill;

// Puts n records on a baseline, each at its offset from it.
void putOnBaseline(scene::Glyph* out, const float* tops, size_t n, float baseline) {
  for (size_t i = 0; i < n; i++) out[i].Y = tops[i] + baseline;
}

// Whether two lines place the same glyphs at the same pens: a text that
// grew (an answer streaming in) keeps most of its lines as they were, in a
// layout of its own.
bool sameGlyphs(const text::Line& a, const text::Line& b) {
  return std::ranges::equal(a.Glyphs, b.Glyphs, [](const text::Glyph& p, const text::Glyph& q) {
    return p.Font == q.Font && p.ID == q.ID && p.Size == q.Size && p.X == q.X &&
           p.Advance == q.Advance && p.Object == q.Object && p.Cluster == q.Cluster;
  });
}

}  // namespace

void Painter::fillKeeping(glyphReplay& kept, const text::Layout& l, const spanPaint* spans, float x,
                          float y, Color colour, const textStyle& style, uint8_t shade) {
  text::System& ts = *rt->text;
  const uint64_t atlases = ts.GlyphEpoch();
  const bool reuse = !rt->copyFillsOff && keptFits(kept, spans, x, colour, atlases);
  const bool sameLayout = reuse && kept.layout.get() == &l;
  const bool spanLines = spans != nullptr && stages().spanLines;
  // A text the old fill holds whole, and whole in view: its records, each
  // line's moved onto its baseline at y when the text moved up or down (a
  // glyph's image depends on its pen's place across, not on its height).
  // The old fill stays as it was made.
  if (sameLayout && kept.whole &&
      std::ranges::none_of(l.Lines, [&](const text::Line& line) { return lineCulled(line, y); })) {
    rt->fillsCopied++;
    const size_t at = s->Glyphs.size();
    s->Glyphs.insert(s->Glyphs.end(), kept.records.begin(), kept.records.end());
    if (y != kept.y) {
      scene::Glyph* out = s->Glyphs.data() + at;
      size_t from = 0;
      for (size_t li = 0; li < l.Lines.size(); li++) {
        const size_t to = kept.lineEnds[li];
        if (to == from) continue;
        putOnBaseline(out + from, kept.tops.data() + from, to - from,
                      ts.Baseline((y + l.Lines[li].Baseline) * scale));
        from = to;
      }
    }
    // The spans' lines are fills before the glyphs' op, as the fill draws
    // them.
    for (size_t li = 0; spanLines && li < l.Lines.size(); li++) {
      stages().spanLines(*this, *spans, l, static_cast<int>(li), x, y, colour, style);
    }
    return;
  }
  // Line by line: a line in view is copied when the old fill holds it, on
  // its baseline at y (for a new layout of the text, when the line places
  // the same glyphs as the old one did), and filled afresh otherwise. A
  // line out of view is neither drawn nor held, so that a fill holds no
  // more than its clip shows; nor is a line whose glyphs the clip cut
  // across: they are not all there.
  glyphReplay& next = spareFill;
  next.records.clear();
  next.tops.clear();
  next.lineEnds.clear();
  next.lines.clear();
  // The pen range of the old fill's lines stands for that of those copied
  // from it, which it covers.
  keptLine span{.tops = &next.tops};
  if (reuse) {
    span.maxStart = kept.maxStart;
    span.minEnd = kept.minEnd;
  }
  bool copied = false;
  bool whole = true;
  size_t from = 0;
  const size_t keptLines = reuse ? kept.lines.size() : 0;
  for (size_t li = 0; li < l.Lines.size(); li++) {
    const text::Line& line = l.Lines[li];
    const size_t to = li < keptLines ? kept.lineEnds[li] : from;
    const bool shown = !lineCulled(line, y);
    bool holds = false;
    if (shown) {
      const float baseline = ts.Baseline((y + line.Baseline) * scale);
      const size_t at = s->Glyphs.size();
      if (li < keptLines && kept.lines[li] != 0 &&
          (sameLayout || sameGlyphs(kept.layout->Lines[li], line))) {
        s->Glyphs.insert(s->Glyphs.end(), kept.records.begin() + static_cast<ptrdiff_t>(from),
                         kept.records.begin() + static_cast<ptrdiff_t>(to));
        next.tops.insert(next.tops.end(), kept.tops.begin() + static_cast<ptrdiff_t>(from),
                         kept.tops.begin() + static_cast<ptrdiff_t>(to));
        putOnBaseline(s->Glyphs.data() + at, kept.tops.data() + from, to - from, baseline);
        copied = true;
        holds = true;
      } else {
        const size_t topsAt = next.tops.size();
        const bool cut = fillLine(line, spans, x, baseline, colour, shade, nullptr, &span);
        // Only the text's glyphs are kept, each with its offset: anything
        // else a line drew among them would be copied as one of them.
        holds = !cut && next.tops.size() - topsAt == s->Glyphs.size() - at;
        if (!holds) next.tops.resize(topsAt);
      }
      if (holds) {
        next.records.insert(next.records.end(), s->Glyphs.begin() + static_cast<ptrdiff_t>(at),
                            s->Glyphs.end());
      }
    }
    if (shown && spanLines) {
      stages().spanLines(*this, *spans, l, static_cast<int>(li), x, y, colour, style);
    }
    whole = whole && holds;
    next.lines.push_back(holds ? 1 : 0);
    next.lineEnds.push_back(static_cast<uint32_t>(next.records.size()));
    from = to;
  }
  if (copied) rt->fillsCopied++;
  // A glyph refused for lack of room is asked for again by the next fill,
  // so a fill that met a full atlas is not kept.
  if (ts.Full()) {
    kept.layout.reset();
    return;
  }
  kept.layout = inlineText->tl;
  kept.atlases = atlases;
  kept.x = x;
  kept.y = y;
  kept.scale = scale;
  kept.opacity = opacity;
  kept.colour = colour;
  kept.subpixel = opaque;
  kept.maxStart = span.maxStart;
  kept.minEnd = span.minEnd;
  kept.whole = whole;
  std::swap(kept.records, next.records);
  std::swap(kept.tops, next.tops);
  std::swap(kept.lineEnds, next.lineEnds);
  std::swap(kept.lines, next.lines);
  inksOf(spans, kept.spans);
}

glyphReplay* Painter::replayOf(const text::Layout& l, const spanPaint* spans, Color colour,
                               const textStyle& style, const glyphBatch* batch) {
  // Only the element's own layout painted on the plain path: joined runs,
  // the element's own decorations (a wavy line is a glyph of its own),
  // inline transforms and wide colours (an index into this scene) vary with
  // more than the key holds. An element's transform does not: the records
  // lie in its own space, which the glyph op maps, and nothing is culled
  // under it. The spans' colours are kept as inks beside the records.
  if (inlineText == nullptr || inlineText->st == nullptr || inlineText->tl.get() != &l) {
    return nullptr;
  }
  if (batch != nullptr || inlineMoved || colour.hasWide() || style.underline || style.strike) {
    return nullptr;
  }
  if (spans != nullptr &&
      (spans->spans == nullptr || spans->styles == nullptr || spansDrawMore(*spans))) {
    return nullptr;
  }
  std::unique_ptr<glyphReplay>& kept = inlineText->st->glyphs;
  if (kept == nullptr) kept = std::make_unique<glyphReplay>();
  return kept.get();
}

bool Painter::keptFits(const glyphReplay& kept, const spanPaint* spans, float x, Color colour,
                       uint64_t atlases) const {
  if (kept.layout == nullptr || kept.atlases != atlases || kept.x != x || kept.scale != scale ||
      kept.opacity != opacity || kept.colour != colour || kept.subpixel != opaque ||
      kept.lineEnds.size() != kept.layout->Lines.size() ||
      kept.lines.size() != kept.layout->Lines.size() || !sameInks(kept.spans, spans)) {
    return false;
  }
  // The clip cuts none of them across: the test glyphCulled makes, for the
  // extremes.
  return !glyphCulled(kept.maxStart, 0, 0) && !glyphCulled(kept.minEnd, 0, 0);
}

void Painter::decorations(const text::Layout& l, int line, int start, int end, float x, float y,
                          Color colour, const textStyle& style) {
  if (!inlineMoved) {
    decorationRun(l, line, start, end, x, y, colour, style);
    return;
  }
  const std::vector<text::Glyph>& glyphs = l.Lines[static_cast<size_t>(line)].Glyphs;
  scene::Affine kept = transform;
  int from = start;
  while (from < end) {
    scene::Affine t = inlineTransform(glyphs[static_cast<size_t>(from)].Cluster);
    int to = from + 1;
    while (to < end && inlineTransform(glyphs[static_cast<size_t>(to)].Cluster) == t) to++;
    transform = kept.Mul(t);
    decorationRun(l, line, from, to, x, y, colour, style);
    from = to;
  }
  transform = kept;
}

bool Painter::inlineTransforms() const {
  if (inlineText == nullptr) return false;
  auto moved = [](const auto& self, const node& n) -> bool {
    for (const node* c = n.first; c != nullptr; c = c->next) {
      if (!c->rare().transform.IsIdentity() || c->rare().translatePct[0] != 0 ||
          c->rare().translatePct[1] != 0)
        return true;
      if (self(self, *c)) return true;
    }
    return false;
  };
  return moved(moved, *inlineText);
}

scene::Affine Painter::inlineTransform(int64_t at) const {
  if (inlineText == nullptr) return {};
  const node* owner = inlineText;
  int64_t base = 0;
  for (;;) {
    const node* inside = nullptr;
    for (const node* c = owner->first; c != nullptr; c = c->next) {
      if (base + c->extra().runes[0] <= at && at < base + c->extra().runes[1]) {
        inside = c;
        break;
      }
    }
    if (inside == nullptr) break;
    base += inside->extra().runes[0];
    owner = inside;
  }
  if (owner == inlineText) return {};
  std::optional<scene::Affine> inverse = inlineText->world.Inverse();
  if (!inverse) return scene::Affine{0, 0, 0, 0, 0, 0, 0, 0, true};
  scene::Affine relative = inverse->Mul(owner->world);
  // The identity needs no transform at all.
  if (relative.A == 1 && relative.B == 0 && relative.C == 0 && relative.D == 1 && relative.X == 0 &&
      relative.Y == 0 && relative.G == 0 && relative.H == 0) {
    return {};
  }
  return relative;
}

void Painter::moveGlyph(scene::Glyph& g, int64_t at) const {
  if (!inlineMoved) return;
  scene::Affine t = inlineTransform(at);
  if (t.Set) g.Transform = t.Pixels(scale);
}

void Painter::Text(float x, float y, std::string_view str, float size, Color colour) {
  if (rt == nullptr || rt->text == nullptr) return;
  text::Params params;
  params.Text = std::string(str);
  params.Style.Size = size;
  std::shared_ptr<const text::Layout> l = rt->text->LayoutFrom(nullptr, params);
  if (l != nullptr) textLayout(*l, /*spans=*/nullptr, x, y, colour, textStyle{});
}

void Painter::TextLine(const text::Layout* l, float x, float y,
                       const std::function<Color(int64_t)>& colourOf) {
  if (l == nullptr || l->Lines.empty() || rt == nullptr || rt->text == nullptr) return;
  text::System& ts = *rt->text;
  glyphBatch* batch = ts.JoinsGlyphs() ? &rt->glyphRun : nullptr;
  if (batch != nullptr) batch->clear();
  auto first = static_cast<int32_t>(s->Glyphs.size());
  float baseline = ts.Baseline(y * scale);
  for (const text::Glyph& g : l->Lines[0].Glyphs) {
    if (g.Object) continue;
    float px = (x + g.X) * scale;
    if (glyphCulled(px, scale * (g.Size + g.Advance), 0)) continue;
    Color c = colourOf(g.Cluster);
    placeGlyph(batch, g, px, baseline, c, shadeOf(c));
  }
  if (batch != nullptr) batchFlush(*batch, baseline);
  glyphOp(first);
}

void Painter::decorationRun(const text::Layout& l, int line, int start, int end, float x, float y,
                            Color colour, const textStyle& style) {
  if (rt == nullptr || rt->text == nullptr) return;
  Color c = style.decoColor.A > 0 ? style.decoColor : colour;
  text::LineStyle ls{style.decoThick, style.decoOffset,
                     style.decoOffset != 0 || style.decoOffsetSet};
  auto pass = [&](text::Decoration kind, bool underline) {
    for (const text::Stroke& st : rt->text->Decorate(&l, line, start, end, x, y, scale, kind, ls)) {
      if (st.X0 >= st.X1 || st.Top >= st.Bottom) continue;
      if (underline && style.wavy) {
        if (stages().wave)
          stages().wave(*this, st.X0, st.X1, (st.Top + st.Bottom) / 2,
                        std::max(1.f, st.Bottom - st.Top), c);
        continue;
      }
      if (underline && style.dotted) {
        dots(st.X0, st.X1, st.Bottom, st.Bottom - st.Top, c);
        continue;
      }
      scene::Op op;
      op.Kind = scene::OpKind::kFill;
      op.Rect = {st.X0, st.Top, st.X1 - st.X0, st.Bottom - st.Top};
      op.Color = {c.R, c.G, c.B, c.A};
      op.Wide = wide(c, Color{}, Color{});
      op.Opacity = opacity;
      add(std::move(op));
    }
  };
  if (style.underline)
    pass(style.solid ? text::Decoration::UnderlineSolid : text::Decoration::Underline, true);
  if (style.strike) pass(text::Decoration::Strikethrough, false);
}

void Painter::dots(float x0, float x1, float bottom, float thickness, Color colour) {
  float sq = std::max(1.f, std::round(thickness));
  float step = std::max(3 * scale, 2 * sq);
  for (float x = x0; x < x1; x += step) {
    scene::Op op;
    op.Kind = scene::OpKind::kFill;
    op.Rect = {x, bottom - sq, sq, sq};
    op.Color = {colour.R, colour.G, colour.B, colour.A};
    op.Wide = wide(colour, Color{}, Color{});
    op.Opacity = opacity;
    add(std::move(op));
  }
}

}  // namespace orvo::ui
