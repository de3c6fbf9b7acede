// Underlines and strikethroughs of a laid-out line: the text system picks the
// font that decides them and hands the range to the engine, then applies the
// caller's thickness and offset to what the engine placed.

#include <algorithm>
#include <cmath>
#include <mutex>

#include "orvo/internal/text/lines/paragraph.h"
#include "orvo/internal/text/span_string.h"
#include "orvo/internal/text/system.h"
#include "orvo/internal/text/system_data.h"

namespace orvo::text {

std::vector<Stroke> System::Decorate(const text::Layout* l, int line, int start, int end, float x,
                                     float y, float scale, Decoration kind, LineStyle style) {
  std::lock_guard lock(d_->mu);
  if (!l || line < 0 || line >= std::ssize(l->Lines)) return {};
  const Line& ln = l->Lines[static_cast<size_t>(line)];
  int i = std::max(start, 0);
  int j = static_cast<int>(std::min<int64_t>(end, std::ssize(ln.Glyphs)));
  if (i >= j) return {};

  Style resolved = l->Params.Style;
  float shift = 0;
  if (!l->Params.Spans.empty()) {
    // Decoded once per layout: a line asks once per struck or underlined
    // run, and decoding read every span of the text each time.
    if (!l->decorSpans) {
      l->decorSpans = DecodeSpans(l->Params.Spans);
      d_->spansRead += l->decorSpans->size();
    }
    const std::vector<Span>& spans = *l->decorSpans;
    int64_t k = detail::spanIndex(spans, ln.Glyphs[static_cast<size_t>(i)].Cluster);
    if (k < std::ssize(spans)) {
      const Span& span = spans[static_cast<size_t>(k)];
      resolved = detail::spanStyle(resolved, span);
      shift = span.BaselineShift;
    }
  }
  std::shared_ptr<const Font> font = d_->font(resolved);
  if (!font) return {};

  bool underline = kind != Decoration::Strikethrough;
  decoRange r{.l = l,
              .line = &ln,
              .i = i,
              .j = j,
              .font = font.get(),
              .x = x,
              .y = y,
              .shift = shift,
              .scale = scale,
              .d = underline ? Decoration::Underline : Decoration::Strikethrough,
              .solid = kind == Decoration::UnderlineSolid,
              .offset = style.Offset,
              .hasOffset = underline && style.HasOffset};
  std::vector<Stroke> strokes = d_->engine().decorate(r);

  if (style.Thick > 0) {
    float t = std::max(1.0f, std::round(style.Thick * scale));
    for (Stroke& s : strokes) {
      s.Top = static_cast<float>(std::round((static_cast<double>(s.Top) + s.Bottom - t) / 2));
      s.Bottom = s.Top + t;
    }
  }
  if (r.hasOffset) {
    float b = d_->engine().baseline((ln.Baseline + y - shift) * scale);
    for (Stroke& s : strokes) {
      float height = s.Bottom - s.Top;
      s.Top = b + std::round(style.Offset * scale);
      s.Bottom = s.Top + height;
    }
  }
  return strokes;
}

}  // namespace orvo::text
