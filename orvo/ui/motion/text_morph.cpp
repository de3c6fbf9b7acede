/*
 * Animates a change of text by moving the glyphs that both layouts share and cross-fading the
 * rest. morphContent is the entry: at rest it keeps the current spans, and while animating it
 * turns the old layout into loose glyphs and pairs them with the clusters of the new one. A shared
 * walk then hands out the glyphs for a progress t, to be painted in up to three passes or, when a
 * morph is interrupted, frozen as the start of the next. The pairing stays in the record between
 * frames and is redone when a layout changes.
 */
#include "orvo/ui/motion/text_morph.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "orvo/internal/scene/scene.h"
#include "orvo/internal/text/layout.h"
#include "orvo/internal/text/system.h"
#include "orvo/internal/text/values.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/motion/content_transition.h"
#include "orvo/ui/paint/paint.h"
#include "orvo/ui/style/paint_stages.h"

namespace orvo::ui {

namespace {

Color spanColour(const spanPaint* spans, int64_t cluster, Color colour) {
  if (spans == nullptr || spans->spans == nullptr) return colour;
  int i = spans->spanAt(cluster);
  return i < 0 ? colour : spans->color(i, colour);
}

// Whether old glyph g carries the same text as new cluster c of l.
bool sameCluster(const morphGlyph& g, const morphCluster& c, const text::Layout& l) {
  // Glyphs after the first of an old cluster carry no text, so they never match and fade out.
  if (!g.first || static_cast<int64_t>(g.runes.size()) != c.n) return false;
  return std::equal(g.runes.begin(), g.runes.end(), l.Runes.begin() + c.at);
}

}  // namespace

// Rounds a scale to the nearest quarter octave, so that a changing size needs few distinct
// rasters: 1.3 gives 4 * log2(1.3) = 1.51, rounded to 2, hence 2^(2/4) = 1.414. k must be above 0.
float rasterScale(float k) {
  if (k == 1) return 1;
  return std::exp2(std::round(4 * std::log2(k)) / 4);
}

void glyphsOf(const text::Layout& l, const spanPaint* spans, std::vector<morphGlyph>& out, float x0,
              float y0, Color colour) {
  auto total = static_cast<int64_t>(l.Runes.size());
  int64_t last = -1;
  for (const text::Line& line : l.Lines) {
    for (const text::Glyph& g : line.Glyphs) {
      if (g.Object) continue;
      morphGlyph m;
      m.font = g.Font;
      m.id = g.ID;
      m.fontSize = m.size = g.Size;
      m.x = g.X + x0;
      m.y = line.Baseline + y0;
      m.color = spanColour(spans, g.Cluster, colour);
      if (g.Runes > 0 && g.Cluster >= 0 && g.Cluster < total && g.Cluster != last) {
        int64_t end = std::min(g.Cluster + g.Runes, total);
        m.runes.assign(l.Runes.begin() + g.Cluster, l.Runes.begin() + end);
        m.first = true;
        last = g.Cluster;
      }
      out.push_back(std::move(m));
    }
  }
}

// Lists the clusters in glyph order and fills index with the cluster number at each starting rune,
// -1 elsewhere: clusters starting at runes 0, 2 and 3 give 0, -1, 1, 2.
void clustersOf(const text::Layout& l, std::vector<morphCluster>& clusters,
                std::vector<int32_t>& index) {
  auto total = static_cast<int64_t>(l.Runes.size());
  clusters.clear();
  index.assign(l.Runes.size(), -1);
  for (const text::Line& line : l.Lines) {
    for (const text::Glyph& g : line.Glyphs) {
      if (g.Object || g.Runes <= 0 || g.Cluster < 0 || g.Cluster >= total) continue;
      if (index[g.Cluster] >= 0) continue;
      index[g.Cluster] = static_cast<int32_t>(clusters.size());
      clusters.push_back(
          {g.Cluster, std::min(total - g.Cluster, g.Runes), g.X, line.Baseline, g.Size});
    }
  }
}

// Finds an old glyph for each new cluster where it can: pairs[i] is an index into from or -1, and
// taken marks the old glyphs used, so none is used twice.
void pair(morphPairs& P, const std::shared_ptr<const text::Layout>& l) {
  P.cur = l;
  clustersOf(*l, P.curC, P.curAt);
  auto n = static_cast<int64_t>(P.curC.size());
  auto m = static_cast<int64_t>(P.from.size());
  P.pairs.assign(n, -1);
  P.taken.assign(m, false);
  // Above this size everything stays unpaired and simply cross-fades; P.cur is already set, so
  // prepare does not try again every frame.
  if (n * m > kMorphNearestLimit) return;
  auto same = [&](int64_t i, int64_t j) { return sameCluster(P.from[j], P.curC[i], *l); };
  if (n * m <= kMorphTableLimit) {
    int64_t w = n + 1;
    // L(j, i) is the length of the longest common subsequence of old glyphs from j and new
    // clusters from i. The extra row and column of zeros are the empty tails, and the loops run
    // backwards because each cell reads j + 1 and i + 1.
    P.lcs.assign((m + 1) * w, 0);
    auto L = [&](int64_t j, int64_t i) -> int32_t& { return P.lcs[j * w + i]; };
    for (int64_t j = m - 1; j >= 0; j--) {
      for (int64_t i = n - 1; i >= 0; i--) {
        L(j, i) = same(i, j) ? L(j + 1, i + 1) + 1 : std::max(L(j + 1, i), L(j, i + 1));
      }
    }
    int64_t i = 0, j = 0;
    // On a tie the old glyph is skipped. For old ab and new ba, a is skipped, b pairs with b, and
    // the pass below then joins the two a's, which cross over.
    while (i < n && j < m) {
      if (same(i, j)) {
        P.pairs[i] = static_cast<int32_t>(j);
        P.taken[j] = true;
        i++;
        j++;
      } else if (L(j + 1, i) < L(j, i + 1)) {
        i++;
      } else {
        j++;
      }
    }
  }
  // Matches the left-over clusters with equal text still free, nearest in relative position. n * j
  // - m * i compares j / m with i / n without dividing: with n = 4, m = 2, i = 2, old 1 has
  // distance 0 and old 0 has 4. Ties keep the lower j.
  for (int64_t i = 0; i < n; i++) {
    if (P.pairs[i] >= 0) continue;
    int64_t best = -1, bestD = 0;
    for (int64_t j = 0; j < m; j++) {
      if (P.taken[j] || !same(i, j)) continue;
      int64_t d = std::abs(n * j - m * i);
      if (best < 0 || d < bestD) {
        best = j;
        bestD = d;
      }
    }
    if (best >= 0) {
      P.pairs[i] = static_cast<int32_t>(best);
      P.taken[best] = true;
    }
  }
}

// Calls sink for the glyphs at progress t: old ones without a partner first, fading out, then the
// new ones, which thus end up on top. ex and ey are the element's corner now, x and y the new
// text's origin; toX and toY shift resting places, not drawn ones.
void each(const morphPairs& P, const text::Layout& cur, const spanPaint* spans,
          const morphSink& sink, float ex, float ey, float x, float y, float toX, float toY,
          float t, Color colour) {
  float dx = ex - P.boxX;
  float dy = ey - P.boxY;
  if (t < 1) {
    for (size_t j = 0; j < P.from.size(); j++) {
      if (j < P.taken.size() && P.taken[j]) continue;
      const morphGlyph& g = P.from[j];
      morphSunk s;
      s.font = g.font;
      s.id = g.id;
      if (g.first) s.runes = g.runes;
      s.shade = shadeOf(g.color);
      s.size = g.fontSize;
      s.restX = g.x;
      s.restY = g.y;
      s.drawnX = g.x + dx;
      s.drawnY = g.y + dy;
      s.scale = g.fontSize > 0 ? g.size / g.fontSize : 1;
      s.alpha = g.alpha * (1 - t);
      s.color = g.color;
      sink(s);
    }
  }
  for (const text::Line& line : cur.Lines) {
    for (const text::Glyph& glyph : line.Glyphs) {
      if (glyph.Object) continue;
      float bx = x + glyph.X;
      float by = y + line.Baseline;
      morphSunk s;
      s.font = glyph.Font;
      s.id = glyph.ID;
      s.cluster = glyph.Cluster;
      s.runeCount = glyph.Runes;
      s.rtl = glyph.RTL;
      s.size = glyph.Size;
      s.gx = glyph.X;
      s.gy = glyph.Y;
      s.advance = glyph.Advance;
      s.restX = bx + toX;
      s.restY = by + toY;
      Color own = spanColour(spans, glyph.Cluster, colour);
      s.shade = shadeOf(own);
      int32_t k = -1;
      if (glyph.Runes > 0 && glyph.Cluster >= 0 &&
          glyph.Cluster < static_cast<int64_t>(P.curAt.size())) {
        k = P.curAt[glyph.Cluster];
      }
      if (k >= 0 && k < static_cast<int32_t>(P.curC.size())) {
        const morphCluster& c = P.curC[k];
        if (c.at == glyph.Cluster && c.x == glyph.X) {
          s.runes = std::span<const char32_t>(cur.Runes).subspan(c.at, c.n);
        }
      }
      int32_t j = k >= 0 && k < static_cast<int32_t>(P.pairs.size()) ? P.pairs[k] : -1;
      if (j >= 0) {
        const morphGlyph& g = P.from[j];
        const morphCluster& c = P.curC[k];
        float scale = 1;
        if (c.size > 0) {
          float r = g.size / c.size;
          // Starts at the old size and ends at 1: from size 20 to 10, r = 2 and t = 0.25 gives
          // 1.75.
          scale = r + t * (1 - r);
        }
        if (t < 0.5f) s.shade = shadeOf(g.color);
        s.color = mixPremultiplied(P.lab, t, g.color, own);
        // The offset is measured from the cluster's first glyph, so a cluster of several glyphs
        // moves as one. With old x 10, new x 50 and t = 0.25 the glyph is at 50 + 0.75 * (10 - 50)
        // = 20.
        s.drawnX = bx + (1 - t) * (g.x + dx - (c.x + x));
        s.drawnY = by + (1 - t) * (g.y + dy - (c.y + y));
        s.scale = scale;
        s.alpha = g.alpha + t * (1 - g.alpha);
      } else {
        s.color = own;
        s.drawnX = bx;
        s.drawnY = by;
        s.scale = 1;
        s.alpha = t;
      }
      sink(s);
    }
  }
}

// Freezes the morph in K as it looks now and makes it the start of the one in C, so an interrupted
// change goes on without a jump. Does nothing unless K's pairing belongs to its current layout.
void snapMorphFrom(const contentRec& K, contentRec& C, float bx, float by, float ox, float oy,
                   Color colour) {
  if (K.morph == nullptr || C.morph == nullptr || K.tl == nullptr || K.oldTL == nullptr) return;
  const morphPairs& PK = *K.morph;
  morphPairs& PC = *C.morph;
  if (PK.cur != K.tl) return;
  auto t = static_cast<float>(std::clamp(K.k.value, 0.0, 1.0));
  spanCache cache;
  std::optional<spanPaint> S;
  if (!PK.spans.empty()) {
    cache.update(PK.spans);
    if (cache.paints) S = spanPaint{&PK.spans, &cache.styles};
  }
  std::vector<morphGlyph> frozen;
  each(
      PK, *K.tl, S ? &*S : nullptr,
      [&](const morphSunk& s) {
        if (s.alpha <= 0.001f) return;
        morphGlyph g;
        if (!s.runes.empty()) {
          g.runes.assign(s.runes.begin(), s.runes.end());
          g.first = true;
        }
        g.font = s.font;
        g.id = s.id;
        g.fontSize = s.size;
        // fontSize keeps the size for rasterising and size the one shown; their ratio is the
        // starting scale of the next morph.
        g.size = s.size * s.scale;
        g.x = s.drawnX;
        g.y = s.drawnY;
        g.color = s.color;
        g.alpha = s.alpha;
        frozen.push_back(std::move(g));
      },
      bx, by, ox, oy, 0, 0, t, colour);
  // The walk put fading glyphs before the new ones, but pairing needs reading order. Baselines
  // further apart than half the smaller size count as separate rows: 8 for sizes 16 and 20.
  std::stable_sort(frozen.begin(), frozen.end(), [](const morphGlyph& a, const morphGlyph& b) {
    if (std::abs(a.y - b.y) > 0.5f * std::min(a.size, b.size)) return a.y < b.y;
    return a.x < b.x;
  });
  PC.from = std::move(frozen);
  PC.snapped = true;
  // With old already set, prepare finds no change there and leaves from and snapped alone; the
  // empty cur makes it pair again.
  PC.old = C.oldTL;
  PC.cur.reset();
}

namespace {

enum class morphPass { kShadow, kStroke, kFill };

// One glyph of the morph into the scene: rasterised at a quarter-octave
// step on the pixel grid of its resting place, moved and scaled to where it
// shows now by its transform.
void paintMorphGlyph(Painter& p, const morphSunk& g, morphPass pass, const textStyle& style) {
  if (g.alpha <= 0.001f || g.scale <= 0) return;
  text::System& ts = *p.rt->text;
  float s = p.scale;
  float px = s * g.restX;
  float py = s * g.restY;
  float q = rasterScale(g.scale);
  bool subpixel = p.opaque && q == 1;
  float ox = ts.Origin(g.font, s, px, p.opaque);
  float oy = ts.Baseline(py);
  // A raster that will be scaled starts on a whole pixel, and origin is kept in step as the pivot
  // of the transform.
  float at = q != 1 ? std::floor(px) : px;
  float origin = q != 1 ? std::floor(px) : ox;
  auto shade = static_cast<text::Shade>(g.shade);
  text::GlyphImage img;
  Color colour = g.color;
  float offX = 0, offY = 0;
  switch (pass) {
    case morphPass::kShadow:
      // Blur and stroke width grow with q like the glyph, and the transform adds the rest: scale
      // 1.3 is rasterised at 1.414 and drawn at 1.3 / 1.414 = 0.919.
      img = ts.ShadowGlyph(g.font, g.id, q * s, at, shade, false, s * (style.shadow.blur / 2) * q);
      colour = style.shadow.color;
      offX = s * style.shadow.x;
      offY = s * style.shadow.y;
      break;
    case morphPass::kStroke:
      img = ts.StrokeGlyph(g.font, g.id, q * s, at, shade, subpixel, style.strokeWidth * s * q);
      colour = style.strokeColor;
      break;
    case morphPass::kFill:
      img = ts.Glyph(g.font, g.id, q * s, at, shade, subpixel);
      break;
  }
  if (!img.OK) return;
  float a = p.opacity * g.alpha * (static_cast<float>(colour.A) / 255);
  uint8_t alpha = a <= 0 ? 0 : a >= 1 ? 255 : static_cast<uint8_t>(a * 255 + 0.5f);
  scene::Glyph out;
  out.X = std::floor(px) + img.Left;
  out.Y = oy + img.Top;
  out.W = img.W;
  out.H = img.H;
  out.U = img.X;
  out.V = img.Y;
  out.UW = img.W;
  out.VH = img.H;
  out.Colored = img.Colored;
  out.Subpixel = img.Subpixel;
  out.Thin = img.Thin;
  out.Color = {colour.R, colour.G, colour.B, alpha};
  out.Wide = p.glyphWide(colour);
  float tx = ox + s * (g.drawnX - g.restX) + offX;
  float ty = oy + s * (g.drawnY - g.restY) + offY;
  bool still =
      q == 1 && g.scale == 1 && std::abs(tx - origin) <= 0.001f && std::abs(ty - oy) <= 0.001f;
  if (!still) {
    out.Transform = scene::Translation(tx, ty)
                        .Mul(scene::Scaling(g.scale / q, g.scale / q))
                        .Mul(scene::Translation(-origin, -oy));
  }
  p.s->Glyphs.push_back(out);
}

bool sameSpans(const std::vector<Span>& kept, const spanPaint* spans) {
  if (spans == nullptr || spans->spans == nullptr) return kept.empty();
  return kept == *spans->spans;
}

void keepSpans(morphPairs& P, const spanPaint* spans) {
  if (sameSpans(P.spans, spans)) return;
  if (spans == nullptr || spans->spans == nullptr) {
    P.spans.clear();
  } else {
    P.spans = *spans->spans;
  }
}

void textLines(Painter& p, const text::Layout& l, const spanPaint* spans, float x, float y,
               Color colour, const textStyle& style) {
  if (!style.underline && !style.strike && spans == nullptr) return;
  for (size_t li = 0; li < l.Lines.size(); li++) {
    auto line = static_cast<int>(li);
    if (spans != nullptr && stages().spanLines) {
      stages().spanLines(p, *spans, l, line, x, y, colour, style);
    }
    if ((style.underline || style.strike) && !l.Lines[li].Glyphs.empty()) {
      p.decorationRun(l, line, 0, static_cast<int>(l.Lines[li].Glyphs.size()), x, y, colour, style);
    }
  }
}

void prepare(morphPairs& P, const contentRec& C, const spanPaint* spans, float ex, float ey) {
  // Tracked apart from old, because snapMorphFrom sets old but not the box the frozen glyphs
  // belong to.
  if (C.oldTL != P.boxOf) {
    P.boxOf = C.oldTL;
    P.boxX = ex;
    P.boxY = ey;
  }
  if (C.oldTL != P.old) {
    P.old = C.oldTL;
    P.cur.reset();
    P.from.clear();
    P.snapped = false;
    P.oldPaints = false;
    // P.spans still holds the spans of the outgoing text here; they must move to the old list
    // before keepSpans overwrites them.
    if (!P.spans.empty()) {
      P.oldSpanList = P.spans;
      P.oldCache.update(P.oldSpanList);
      P.oldPaints = P.oldCache.paints;
    }
    keepSpans(P, spans);
  }
  if ((P.snapped || !P.from.empty()) && C.tl == P.cur) return;
  if (!P.snapped) {
    P.from.clear();
    std::optional<spanPaint> old = P.oldSpans();
    glyphsOf(*C.oldTL, old ? &*old : nullptr, P.from, C.oldX, C.oldY, C.oldColor);
  }
  pair(P, C.tl);
}

// Resets the record once the text is at rest but keeps the spans, which the next change needs as
// those of its old text.
void restMorph(contentRec& C, const spanPaint* spans) {
  if (C.morph == nullptr) {
    if (spans == nullptr) return;
    C.morph = std::make_shared<morphPairs>();
  }
  morphPairs& P = *C.morph;
  if (P.old != nullptr || P.boxOf != nullptr) {
    std::vector<Span> kept = std::move(P.spans);
    P = morphPairs{};
    P.spans = std::move(kept);
  }
  keepSpans(P, spans);
}

void morph(Painter& p, const node& n, contentRec& C, const spanPaint* spans, float x, float y,
           float t, const textStyle& style) {
  if (C.morph == nullptr) C.morph = std::make_shared<morphPairs>();
  morphPairs& P = *C.morph;
  prepare(P, C, spans, n.x, n.y);
  P.lab = n.rare().content.Animation && n.rare().content.Animation->Oklab;
  float o = p.opacity;
  Color colour = style.color;
  float oldX = n.x + C.oldX - P.boxX;
  float oldY = n.y + C.oldY - P.boxY;
  std::optional<spanPaint> oldSpans = P.oldSpans();
  const spanPaint* oldS = oldSpans ? &*oldSpans : nullptr;
  // A snapped start is loose glyphs without a layout, so the backgrounds and lines drawn per
  // layout are left out.
  if (!P.snapped) {
    p.opacity = (1 - t) * o;
    p.textBackgrounds(*C.oldTL, oldS, oldX, oldY, style);
    p.opacity = t * o;
    p.textBackgrounds(*n.tl, spans, x, y, style);
    p.opacity = o;
  }
  bool now = p.rt != nullptr && P.toFrame == p.rt->frame;
  float toX = now ? P.toX : 0;
  float toY = now ? P.toY : 0;
  auto pass = [&](morphPass kind) {
    auto first = static_cast<int32_t>(p.s->Glyphs.size());
    each(
        P, *n.tl, spans, [&](const morphSunk& g) { paintMorphGlyph(p, g, kind, style); }, n.x, n.y,
        x, y, toX, toY, t, colour);
    auto end = static_cast<int32_t>(p.s->Glyphs.size());
    if (end > first) {
      scene::Op op;  // the opacity is in the glyph colours
      op.Kind = scene::OpKind::kGlyphs;
      op.Start = first;
      op.End = end;
      p.add(std::move(op));
    }
  };
  // Shadow, stroke and fill each walk all the glyphs in turn, so no glyph's shadow covers
  // another's fill.
  if (stages().textShadows != nullptr && style.shadow.color.A != 0) pass(morphPass::kShadow);
  if (stages().textStrokes != nullptr && style.strokeWidth > 0 && style.strokeColor.A != 0) {
    pass(morphPass::kStroke);
  }
  pass(morphPass::kFill);
  if (!P.snapped) {
    p.opacity = (1 - t) * o;
    textLines(p, *C.oldTL, oldS, oldX, oldY, C.oldColor, style);
    p.opacity = t * o;
    textLines(p, *n.tl, spans, x, y, colour, style);
    p.opacity = o;
  }
}

}  // namespace

// Returns true when it has drawn the text and false when that is left to the caller.
bool morphContent(Painter& p, const node& n, contentRec& C, const spanPaint* spans, bool animating,
                  float x, float y, float t, const textStyle& style) {
  if (p.rt == nullptr || p.rt->text == nullptr) return false;
  if (animating && C.oldTL != nullptr && n.tl != nullptr && C.tl != nullptr) {
    morph(p, n, C, spans, x, y, t, style);
    return true;
  }
  restMorph(C, spans);
  return false;
}

}  // namespace orvo::ui
