// The optional stages of text painting: shadows and outlines drawn under the
// glyph fill from the text system's blurred and stroked glyph images, the
// inline objects of rich text, and the joining of glyphs whose ink touches
// into one image.

#include <algorithm>
#include <cmath>

#include "orvo/internal/text/layout.h"
#include "orvo/internal/text/span_string.h"
#include "orvo/internal/text/system.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/paint/paint.h"

namespace orvo::ui {

// Fills hook slots in stages(), so textForeground paints shadows, then outlines, only once the
// matching install function has run. Both stages walk the layout's glyphs, append records to the
// scene's list and close with one op over what they added, ahead of the fill's own records. They
// rely on inlineMoved, which textForeground sets first. Joining belongs to the fill itself: a
// batch holds glyphs back until one does not join or the line ends, so it must start empty and be
// flushed at each line's end.
void installTextShadows() {
  stages().textShadows = [](Painter& p, const text::Layout& l, const spanPaint* spans, float x,
                            float y, Color colour, const textStyle& style) {
    p.textShadows(l, spans, x, y, colour, style);
  };
}

void installTextStrokes() {
  stages().textStrokes = [](Painter& p, const text::Layout& l, const spanPaint* spans, float x,
                            float y, Color colour, const textStyle& style) {
    p.textStrokes(l, spans, x, y, colour, style);
  };
}

void installTextObjects() {
  stages().textObjects = [](Painter& p, const text::Layout& l,
                            const std::function<void(Painter&, int, Rect)>& fn, float x,
                            float y) { p.textObjects(l, fn, x, y); };
}

void Painter::textStrokes(const text::Layout& l, const spanPaint* spans, float x, float y,
                          Color colour, const textStyle& style) {
  if (rt == nullptr || rt->text == nullptr) return;
  text::System& ts = *rt->text;
  auto first = static_cast<int32_t>(s->Glyphs.size());
  for (const text::Line& line : l.Lines) {
    if (lineCulled(line, y)) continue;
    float baseline = ts.Baseline((y + line.Baseline) * scale);
    for (const text::Glyph& g : line.Glyphs) {
      if (g.Object) continue;
      int at = spans != nullptr ? spans->spanAt(g.Cluster) : -1;
      const Span* span = at >= 0 ? &(*spans->spans)[static_cast<size_t>(at)] : nullptr;
      // A span that sets a stroke replaces the style's width and colour together, so a span with
      // width 0 switches the outline off for its glyphs.
      bool own = span != nullptr && span->setsStroke();
      float width = own ? span->strokeWidth : style.strokeWidth;
      Color stroke = own ? span->strokeColor : style.strokeColor;
      if (width <= 0 || stroke.A == 0) continue;
      float px = (x + g.X) * scale;
      // The outline reaches past the glyph, so the cull margin is its width in scaled pixels:
      // width 3 at scale 2 keeps glyphs up to 6 pixels outside the clip.
      if (glyphCulled(px, scale * (g.Size + g.Advance), width * scale)) continue;
      Color fill = spans != nullptr ? spans->color(at, colour) : colour;
      text::GlyphImage img = ts.StrokeGlyph(g.Font, g.ID, scale, px, shadeOf(fill),
                                            opaque && !inlineMoved, width * scale);
      if (!img.OK) continue;
      scene::Glyph record = glyphRecord(img, px, baseline, stroke);
      moveGlyph(record, g.Cluster);
      s->Glyphs.push_back(record);
    }
  }
  glyphOp(first);
}

void Painter::textShadows(const text::Layout& l, const spanPaint* spans, float x, float y,
                          Color colour, const textStyle& style) {
  if (rt == nullptr || rt->text == nullptr) return;
  text::System& ts = *rt->text;
  const TextShadow styleShadow{style.shadow.x, style.shadow.y, style.shadow.blur,
                               style.shadow.color};
  auto first = static_cast<int32_t>(s->Glyphs.size());
  for (const text::Line& line : l.Lines) {
    // No lineCulled test here: spans may carry shadows with different offsets and blurs, so a line
    // out of view can still cast one into it, and each glyph is tested by itself.
    for (const text::Glyph& g : line.Glyphs) {
      if (g.Object) continue;
      int at = spans != nullptr ? spans->spanAt(g.Cluster) : -1;
      const Span* span = at >= 0 ? &(*spans->spans)[static_cast<size_t>(at)] : nullptr;
      const TextShadow& shadow = span != nullptr && span->setsShadow() ? span->Shadow : styleShadow;
      if (shadow.color.A == 0) continue;
      // The glyph's line as the shadow moves and spreads it.
      float reach = 1.5f * shadow.blur;
      // The reach is three times the half blur handed to ShadowGlyph: a blur of 8 gives a reach of
      // 12 against 4, both before scaling.
      float top = y + shadow.y + line.Y;
      if (!transform.Set && !inlineMoved &&
          (top - reach > clip.Y + clip.H || top + line.Height + reach < clip.Y))
        continue;
      float px = (x + shadow.x + g.X) * scale;
      if (glyphCulled(px, scale * (g.Size + g.Advance), reach * scale)) continue;
      float baseline = ts.Baseline((y + shadow.y + line.Baseline) * scale);
      Color fill = spans != nullptr ? spans->color(at, colour) : colour;
      text::GlyphImage img = ts.ShadowGlyph(g.Font, g.ID, scale, px, shadeOf(fill),
                                            opaque && !inlineMoved, shadow.blur / 2 * scale);
      if (!img.OK) continue;
      scene::Glyph record = glyphRecord(img, px, baseline, shadow.color);
      moveGlyph(record, g.Cluster);
      s->Glyphs.push_back(record);
    }
  }
  glyphOp(first);
}

void Painter::textObjects(const text::Layout& l, const std::function<void(Painter&, int, Rect)>& fn,
                          float x, float y) {
  // Each object's transform is built from this one, so neither the previous object's nor a change
  // made by fn carries over.
  scene::Affine kept = transform;
  std::vector<text::Span> spans;
  bool decoded = false;
  for (const text::Line& line : l.Lines) {
    for (const text::Glyph& g : line.Glyphs) {
      if (!g.Object) continue;
      if (!decoded) {
        // Decoded at the first object, so text without objects skips the work. Ends 4, 2, 9 become
        // 4, 4, 9, and a glyph at cluster 4 then finds the third span, since an end is exclusive.
        spans = text::DecodeSpans(l.Params.Spans);
        // An end below the previous one counts as the previous one, which
        // keeps the ends sorted for the search below.
        for (size_t i = 1; i < spans.size(); i++)
          spans[i].End = std::max(spans[i].End, spans[i - 1].End);
        decoded = true;
      }
      // The first span ending after the glyph's text position covers it.
      auto span = std::ranges::upper_bound(spans, g.Cluster, {}, &text::Span::End);
      float height = 0;
      float descent = 0;
      float shift = 0;
      if (span != spans.end()) {
        height = span->ObjectHeight;
        descent = span->ObjectDescent;
        shift = span->BaselineShift;
      }
      // With baseline 20, height 12, descent 3 and shift 2, the box runs from y + 6 to y + 21.
      // Without a covering span its height is 0.
      Rect box{x + g.X, y + line.Baseline - (height + shift), g.Advance,
               span != spans.end() ? height + descent : 0};
      // The object moves with the inline element that holds it.
      transform = kept.Mul(inlineTransform(g.Cluster));
      if (visible(box, 0)) fn(*this, static_cast<int>(g.Cluster), box);
    }
  }
  transform = kept;
}

void Painter::batchAdd(glyphBatch& b, const text::Font* font, uint32_t id, float pen,
                       text::Shade shade, const text::GlyphImage& img, const scene::Glyph& g) {
  // The shade needs no test, because it follows from the red, green and blue compared here. Only
  // the last glyph held is checked for touching.
  bool joins = !b.empty() && b.font == font && !img.Colored && b.glyphs.back().Color == g.Color &&
               b.glyphs.back().Wide == g.Wide &&
               rt->text->Shares(b.last, b.glyphs.back().X, b.glyphs.back().Y, img, g.X, g.Y);
  if (!joins) {
    // A record's Y is its image's Top plus the baseline, so subtracting Top gives the baseline
    // back: Top -9 and Y 31 give 40.
    if (!b.empty()) batchFlush(b, b.glyphs.back().Y - b.last.Top);
    b.font = font;
    b.shade = shade;
  }
  b.ids.push_back(id);
  b.pens.push_back(pen);
  b.glyphs.push_back(g);
  b.last = img;
}

// A lone glyph keeps the record it came with; only two or more ask for a run image.
void Painter::batchFlush(glyphBatch& b, float baseline) {
  if (b.glyphs.size() == 1) s->Glyphs.push_back(b.glyphs[0]);
  if (b.glyphs.size() >= 2) {
    text::GlyphImage run = rt->text->GlyphRun(b.font, b.ids, b.pens, scale, b.shade, opaque);
    if (run.OK) {
      // The first glyph's colour and placement extras, the run's image.
      scene::Glyph joined = b.glyphs[0];
      // Overwrites position, size, atlas place and image flags, and leaves the colour, Wide and
      // Transform of the first glyph. The run starts at the first pen.
      placeImage(joined, run, b.pens[0], baseline);
      s->Glyphs.push_back(joined);
    } else {
      // Without a run image the glyphs are still drawn, one record each.
      s->Glyphs.insert(s->Glyphs.end(), b.glyphs.begin(), b.glyphs.end());
    }
  }
  b.clear();
}

}  // namespace orvo::ui
