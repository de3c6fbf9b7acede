#include "orvo/internal/text/lines/paragraph.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "base/utf8.h"
#include "orvo/internal/text/lines/hyphens.h"
#include "orvo/internal/text/lines/justify.h"
#include "orvo/internal/text/lines/line_break.h"
#include "orvo/internal/text/lines/pretty.h"
#include "orvo/internal/text/span_string.h"
#include "orvo/internal/text/system_data.h"
#include "orvo/internal/text/unicode/unicode.h"

namespace orvo::text::detail {

std::span<Glyph> shapedStore::keep(std::vector<Glyph> glyphs) {
  glyphs_.push_back(std::move(glyphs));
  return glyphs_.back();
}

std::span<shapedRun> shapedStore::keep(std::vector<shapedRun> runs) {
  runs_.push_back(std::move(runs));
  return runs_.back();
}

std::vector<char32_t> decodeRunes(std::string_view text) {
  // No text has more runes than bytes: the list is sized once and cut back.
  std::vector<char32_t> runes(text.size());
  size_t n = 0;
  // ASCII, most of most texts, is its own rune; the decoder takes the rest.
  for (size_t i = 0; i < text.size();) {
    auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      runes[n++] = b;
      i++;
      continue;
    }
    base::DecodedRune d = base::DecodeRune(text.substr(i));
    runes[n++] = d.rune;
    i += static_cast<size_t>(d.width);
  }
  runes.resize(n);
  return runes;
}

int64_t spanIndex(std::span<const Span> spans, int64_t i) {
  auto it = std::upper_bound(spans.begin(), spans.end(), i,
                             [](int64_t v, const Span& sp) { return v < sp.End; });
  return it - spans.begin();
}

const Span* spanAt(std::span<const Span> spans, int64_t i) {
  int64_t k = spanIndex(spans, i);
  if (k >= std::ssize(spans)) return nullptr;
  const Span& sp = spans[static_cast<size_t>(k)];
  if (sp.ObjectWidth > 0 || sp.BaselineShift != 0) return &sp;
  return nullptr;
}

std::vector<Span> cutSpans(std::span<const Span> spans, int64_t from, int64_t to) {
  return spanCutter(spans).cut(from, to);
}

std::vector<Span> spanCutter::cut(int64_t from, int64_t to) {
  // A span that ends at or before from is dropped by this cut and every later
  // one: no range it reaches into is asked for again.
  while (next_ < spans_.size() && std::max(reach_, spans_[next_].End) <= from) {
    read++;
    reach_ = std::max(reach_, spans_[next_].End);
    next_++;
  }
  std::vector<Span> out;
  int64_t running = reach_;
  for (const Span& sp : spans_.subspan(next_)) {
    read++;
    int64_t start = running;
    running = std::max(running, sp.End);
    if (start >= to) break;
    if (running <= from) continue;
    Span cut = sp;
    cut.End = std::min(running, to) - from;
    out.push_back(std::move(cut));
  }
  return out;
}

Style spanStyle(const Style& base, const Span& sp) {
  Style s = base;
  if (!sp.Family.empty()) s.Family = sp.Family;
  if (sp.Size > 0) s.Size = sp.Size;
  if (sp.Weight > 0) s.Weight = sp.Weight;
  if (sp.Italic) s.Italic = true;
  if (sp.LetterSpacing != 0 || sp.SpacingSet) s.LetterSpacing = sp.LetterSpacing;
  if (!sp.Features.empty()) s.Features = sp.Features;
  if (!sp.Lang.empty()) s.Lang = sp.Lang;
  return s;
}

float padOf(std::span<const Span> spans, int64_t k) {
  if (k < 0 || k >= std::ssize(spans)) return 0;
  return std::max(spans[static_cast<size_t>(k)].PaddingX, 0.0f);
}

bool isRTL(std::span<const char32_t> runes, bool def) {
  for (char32_t r : runes) {
    if (isRTLScript(r)) return true;
    if (isLetter(r)) return false;
  }
  return def;
}

void offsetLines(std::span<shapedLine> lines, int64_t by) {
  for (shapedLine& line : lines) {
    line.start += by;
    line.end += by;
    for (shapedRun& run : line.runs) {
      run.start += by;
      run.end += by;
      for (Glyph& g : run.glyphs) {
        if (g.Cluster >= 0) g.Cluster += by;
      }
    }
  }
}

float tabStop(SystemData& d, const Style& style) {
  markKey key{.style = style, .mark = "", .rtl = false, .space = true};
  key.style.TabSize = 0;
  key.style.tabStop = 0;
  float width = 0;
  if (auto it = d.marks.find(key); it != d.marks.end()) {
    width = it->second;
  } else {
    const char32_t space[] = {U' '};
    for (const shapedLine& line :
         d.engine().shape(space, key.style, {}, 0, /*rtl=*/false, /*noBreakWords=*/false)) {
      float total = 0;
      for (const shapedRun& run : line.runs) {
        for (const Glyph& g : run.glyphs) total += g.Advance;
      }
      if (total > 0) width += total;
    }
    d.storeMark(std::move(key), width);
  }
  return (width > 0 ? width : 0.25f * style.FontSize()) * style.TabSize;
}

namespace {

// What every paragraph of one layout shares.
struct layoutState {
  SystemData& d;
  Layout& l;
  const Params& w;  // the working copy of the request
  std::span<const Span> spans;
  LineMetrics base;
  spanCutter cutter{spans};
  float y = 0;
  shapedStore store;
};

void keepFont(Layout& l, const std::shared_ptr<const Font>& f) {
  if (!f) return;
  for (const std::shared_ptr<const Font>& have : l.fonts) {
    if (have == f) return;
  }
  l.fonts.push_back(f);
}

bool clustersAscend(std::span<const Glyph> glyphs) {
  for (size_t i = 1; i < glyphs.size(); i++) {
    if (glyphs[i].Cluster <= glyphs[i - 1].Cluster) return false;
  }
  return true;
}

// Whether a run's clusters rise from 0 up and the glyphs of the clusters in
// [trimmed, end) come last; count gets the number of glyphs before them.
bool plainLine(std::span<const Glyph> glyphs, int64_t trimmed, int64_t end, size_t& count) {
  if (glyphs.empty() || glyphs[0].Cluster < 0 || glyphs.back().Cluster >= end ||
      !clustersAscend(glyphs))
    return false;
  size_t n = glyphs.size();
  while (n > 0 && glyphs[n - 1].Cluster >= trimmed) n--;
  count = n;
  return true;
}

// Builds the Line of one shaped line [s, e) of a paragraph at offset o.
Line buildLine(layoutState& st, std::span<const char32_t> para, const shapedLine& sl, int64_t o,
               bool rtl, size_t glyphCount, std::span<const Span> spans) {
  Line line;
  line.Start = o + sl.start;
  line.End = o + sl.end;
  line.RTL = rtl;
  line.Ascent = st.base.Ascent;
  line.Descent = st.base.Descent;
  // A line of one run whose glyphs are a list of their own takes that list
  // and changes its glyphs in place: each glyph is read before any is
  // written at or after it, since kept glyphs only move towards the front.
  const shapedRun* only = sl.runs.size() == 1 ? &sl.runs[0] : nullptr;
  bool inPlace = only != nullptr && only->list != nullptr &&
                 only->list->data() == only->glyphs.data() &&
                 only->list->size() == only->glyphs.size();
  size_t kept = 0;
  if (inPlace) {
    line.Glyphs = std::move(*only->list);
  } else {
    line.Glyphs.reserve(glyphCount);
  }

  int64_t s = sl.start;
  int64_t e = sl.end;
  int64_t trimmed = e;
  if (!st.w.KeepSpaces) {
    while (trimmed > s && trimmed <= std::ssize(para) && hangs(para[trimmed - 1])) trimmed--;
  }
  float size = st.w.Style.FontSize();
  float leftmost = std::numeric_limits<float>::infinity();
  std::vector<int64_t>& starts = st.d.starts;
  // Without spans no glyph moves the line's ascent or descent, so the
  // baseline is known from the runs' fonts before any glyph is placed, and
  // each glyph takes it as it is placed rather than in a pass of its own.
  bool early = spans.empty();
  float baseline = 0;
  if (early) {
    float ascent = line.Ascent;
    float descent = line.Descent;
    for (const shapedRun& run : sl.runs) {
      if (!run.font) continue;
      ascent = std::max(ascent, run.font->Ascent);
      descent = std::max(descent, run.font->Descent);
    }
    float height = std::max(st.base.LineHeight, ascent + descent);
    baseline = st.y + 0.5f * (height - ascent - descent) + ascent;
  }

  // A run's font raises the line to its ascent and descent, is kept by the
  // layout, and gives the run's glyphs their size.
  auto takeRunFont = [&](const shapedRun& run) {
    if (!run.font) return size;
    line.Ascent = std::max(line.Ascent, run.font->Ascent);
    line.Descent = std::max(line.Descent, run.font->Descent);
    keepFont(st.l, run.font);
    return run.font->Size > 0 ? run.font->Size : size;
  };

  // The common line of plain text: one run whose glyphs are a list of their
  // own, clusters rising from 0 up, the glyphs of trailing white space (if
  // any) last. Each glyph is finished where it lies, by the same arithmetic
  // in the same order as the loop below, without being copied out and back.
  size_t plainCount = 0;
  bool plain = inPlace && early && plainLine(only->glyphs, trimmed, e, plainCount);
  if (plain) {
    const shapedRun& run = *only;
    float runSize = takeRunFont(run);
    Glyph* glyphs = line.Glyphs.data();
    size_t count = line.Glyphs.size();
    float width = line.Width;
    for (size_t i = 0; i < plainCount; i++) {
      Glyph& g = glyphs[i];
      int64_t next = i + 1 < count ? glyphs[i + 1].Cluster : run.end;
      g.Runes = std::max<int64_t>(next - g.Cluster, 1);
      g.Cluster += o;
      g.Size = runSize;
      g.Y += baseline;
      width += g.Advance;
      leftmost = std::min(leftmost, g.X);
    }
    line.Width = width;
    kept = plainCount;
  }

  for (const shapedRun& run : plain ? std::span<const shapedRun>() : sl.runs) {
    float runSize = takeRunFont(run);
    bool ascend = clustersAscend(run.glyphs);
    if (!ascend) {
      starts.clear();
      for (const Glyph& g : run.glyphs) {
        if (g.Cluster >= 0) starts.push_back(g.Cluster);
      }
      std::sort(starts.begin(), starts.end());
      starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    }
    for (size_t i = 0; i < run.glyphs.size(); i++) {
      Glyph g = run.glyphs[i];
      if (g.Cluster < 0) {
        g.Cluster = line.End;
      } else {
        if (g.Cluster >= trimmed && g.Cluster < e) continue;
        int64_t next = run.end;
        if (ascend) {
          if (i + 1 < run.glyphs.size()) next = run.glyphs[i + 1].Cluster;
        } else if (auto it = std::upper_bound(starts.begin(), starts.end(), g.Cluster);
                   it != starts.end()) {
          next = *it;
        }
        g.Runes = std::max<int64_t>(next - g.Cluster, 1);
        if (const Span* sp = spans.empty() ? nullptr : spanAt(spans, g.Cluster)) {
          float shift = sp->BaselineShift;
          if (sp->ObjectWidth > 0) {
            g.Object = true;
            g.Advance = sp->ObjectWidth;
            g.ID = 0;
            line.Ascent = std::max(line.Ascent, sp->ObjectHeight + shift);
            line.Descent = std::max(line.Descent, sp->ObjectDescent - shift);
          } else if (shift != 0 && g.Font) {
            line.Ascent = std::max(line.Ascent, shift + g.Font->Ascent);
            line.Descent = std::max(line.Descent, g.Font->Descent - shift);
          }
          g.Y -= shift;
        }
        g.Cluster += o;
      }
      g.Size = runSize;
      if (early) g.Y += baseline;
      line.Width += g.Advance;
      leftmost = std::min(leftmost, g.X);
      if (inPlace) {
        line.Glyphs[kept++] = g;
      } else {
        line.Glyphs.push_back(g);
      }
    }
  }
  if (inPlace) line.Glyphs.resize(kept);
  if (line.Glyphs.empty()) leftmost = 0;
  line.Width = std::max(line.Width, 0.0f);
  line.Height = std::max(st.base.LineHeight, line.Ascent + line.Descent);
  line.Y = st.y;
  line.Baseline = line.Y + 0.5f * (line.Height - line.Ascent - line.Descent) + line.Ascent;
  // Taking +0 from every x changes none, not even a -0.
  bool shift = leftmost != 0 || std::signbit(leftmost);
  if (!early || shift) {
    for (Glyph& g : line.Glyphs) {
      g.X -= leftmost;
      if (!early) g.Y += line.Baseline;
    }
  }
  st.y += line.Height;
  return line;
}

// The first line's indent: one not greater than 0 is none, NaN too (as
// alignedAt re-aligns it), where std::max would pass NaN on to every x.
float indentOf(float indent) { return indent > 0 ? indent : 0; }

bool anyPadding(std::span<const Span> spans) {
  return std::any_of(spans.begin(), spans.end(), [](const Span& sp) { return sp.PaddingX > 0; });
}

// Lays out the paragraph [start, end) of the runes; returns whether it was
// truncated.
bool paragraph(layoutState& st, int64_t start, int64_t end, int64_t allowed, bool more) {
  SystemData& d = st.d;
  const Params& w = st.w;
  std::span<const char32_t> para(st.l.Runes.data() + start, static_cast<size_t>(end - start));
  if (!para.empty() && para.back() == '\r') para = para.first(para.size() - 1);
  auto n = std::ssize(para);
  bool rtl = isRTL(para, w.RTL);
  std::vector<Span> spans = st.cutter.cut(start, start + n);

  std::optional<hyphens> h;
  if (std::find(para.begin(), para.end(), U'\u00AD') != para.end()) {
    h.emplace(d.engine(), w.Style, spans);
  }
  hyphens* hp = h ? &*h : nullptr;
  float indent = start == 0 ? indentOf(w.Indent) : 0;

  std::vector<shapedLine> lines;
  if (n > 0) {
    float width = w.NoWrap || !(w.Width > 0) ? 0 : w.Width;
    lines = breakLines(d, para, w.Style, spans, rtl, width, indent, w.NoBreakWords, hp);
    auto count = std::ssize(lines);
    bool fits = allowed <= 0 || allowed >= count;
    if (w.Balance && width > 0 && count >= 2 && fits) {
      lines = balance(d, para, spans, rtl, hp, std::move(lines), width, indent, w);
    } else if (w.Pretty && d.pretty && width > 0 && count >= 2 && fits) {
      lines = d.pretty(d, para, w, spans, width, indent, rtl, hp, std::move(lines));
    }
  }
  if (lines.empty()) lines.push_back(shapedLine{.start = 0, .end = n});

  bool truncated = false;
  auto count = std::ssize(lines);
  if (allowed > 0 && (allowed < count || (allowed == count && more))) {
    auto last = static_cast<size_t>(allowed - 1);
    int64_t first = lines[last].start;
    float room = w.Width;
    if (first == 0 && room > 0) room = std::max(room - indent, 1.0f);
    lines[last] = ellipsize(d, para, spans, first, rtl, room, w, st.store);
    lines.resize(last + 1);
    truncated = true;
  }

  if (h) {
    for (size_t i = 0; i < lines.size(); i++) {
      const shapedLine& sl = lines[i];
      bool hyphenate = !(truncated && i + 1 == lines.size()) && sl.start < sl.end && sl.end < n &&
                       para[static_cast<size_t>(sl.end - 1)] == U'\u00AD';
      lines[i] = h->place(sl, para, hyphenate, rtl, st.store);
    }
    for (const std::shared_ptr<const Font>& f : h->fonts()) keepFont(st.l, f);
  }

  bool padded = anyPadding(spans);
  size_t firstLine = st.l.Lines.size();
  // Room for the paragraph's lines at once (doubling, so that many short
  // paragraphs still grow the list in amortised constant time).
  if (size_t need = firstLine + lines.size(); need > st.l.Lines.capacity())
    st.l.Lines.reserve(std::max(need, 2 * st.l.Lines.capacity()));
  for (const shapedLine& sl : lines) {
    size_t glyphCount = 0;
    for (const shapedRun& run : sl.runs) glyphCount += run.glyphs.size();
    st.l.Lines.push_back(buildLine(st, para, sl, start, rtl, glyphCount, spans));
    if (padded) padLine(st.l.Lines.back(), spans, start);
  }
  for (size_t i = firstLine; i + 1 < st.l.Lines.size(); i++) {
    st.l.Lines[i].End = std::max(st.l.Lines[i].End, st.l.Lines[i + 1].Start);
  }
  if (!truncated) st.l.Lines.back().End = end;
  return truncated;
}

float layoutWidth(const Layout& l, float indent) {
  float width = 0;
  for (size_t i = 0; i < l.Lines.size(); i++) {
    width = std::max(width, l.Lines[i].Width + (i == 0 ? indent : 0));
  }
  return width;
}

// Whether every byte of text is printable ASCII (U+0020 to U+007E): one
// rune a byte, left to right, no line feed, tab or soft hyphen.
bool printableASCII(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

// The width of one line of printable ASCII over base with spans, added up
// from the engine's plain advances in the order and with the trimming of
// naturalWidth's sum over shaped glyphs, so the same float; none when a
// run's style has no plain advances or a span is an object or padded.
std::optional<float> plainWidth(SystemData& d, const Style& base, std::span<const Span> spans,
                                std::string_view text, bool keepSpaces, float indent) {
  for (const Span& sp : spans) {
    if (sp.ObjectWidth > 0 || sp.PaddingX > 0) return std::nullopt;
  }
  auto trimmed = std::ssize(text);
  if (!keepSpaces) {
    while (trimmed > 0 && hangs(static_cast<char32_t>(text[static_cast<size_t>(trimmed - 1)])))
      trimmed--;
  }
  float lineWidth = 0;
  const std::array<float, 95>* advances = nullptr;
  int64_t run = -1;
  for (int64_t i = 0; i < trimmed; i++) {
    if (const int64_t k = spanIndex(spans, i); k != run || advances == nullptr) {
      run = k;
      advances = d.plainAdvances(
          k < std::ssize(spans) ? spanStyle(base, spans[static_cast<size_t>(k)]) : base);
      if (advances == nullptr) return std::nullopt;
    }
    lineWidth += (*advances)[static_cast<size_t>(text[static_cast<size_t>(i)] - 0x20)];
  }
  lineWidth = std::max(lineWidth, 0.0f);
  return std::max(0.0f, lineWidth + indentOf(indent));
}

}  // namespace

std::shared_ptr<Layout> layout(SystemData& d, const Params& p) {
  d.made++;
  d.engine().resetScratch();
  std::shared_ptr<const Font> baseFont = d.font(p.Style);
  auto l = std::make_shared<Layout>();
  l->Params = p;
  l->Runes = decodeRunes(p.Text);
  keepFont(*l, baseFont);
  std::vector<Span> spans = DecodeSpans(p.Spans);

  // The working copy: the request with the system's language and the tab
  // stop filled in. The text and the spans are read from the layout instead.
  Params w{.Style = p.Style,
           .Width = p.Width,
           .MaxLines = p.MaxLines,
           .Ellipsis = p.Ellipsis,
           .NoWrap = p.NoWrap,
           .Align = p.Align,
           .RTL = p.RTL,
           .KeepSpaces = p.KeepSpaces,
           .NoBreakWords = p.NoBreakWords,
           .Indent = p.Indent,
           .Justify = p.Justify,
           .Balance = p.Balance,
           .Pretty = p.Pretty};
  if (w.Style.Lang.empty()) w.Style.Lang = d.lang;
  if (w.Style.TabSize > 0 && d.tabs &&
      std::find(l->Runes.begin(), l->Runes.end(), U'\t') != l->Runes.end()) {
    w.Style.tabStop = d.tabs(d, w.Style);
  }

  layoutState st{
      .d = d, .l = *l, .w = w, .spans = spans, .base = d.metricsOf(baseFont.get(), p.Style)};
  auto n = std::ssize(l->Runes);
  for (int64_t start = 0; start <= n;) {
    int64_t end = start;
    while (end < n && l->Runes[static_cast<size_t>(end)] != '\n') end++;
    int64_t allowed = p.MaxLines > 0 ? p.MaxLines - std::ssize(l->Lines) : 0;
    if (paragraph(st, start, end, allowed, end < n)) {
      l->Truncated = true;
      break;
    }
    start = end + 1;
  }
  d.spansRead += st.cutter.read;

  float indent = indentOf(p.Indent);
  l->Width = layoutWidth(*l, indent);
  l->Height = st.y;

  float box = p.Width > 0 ? p.Width : l->Width;
  bool justify = p.Justify && p.Width > 0 && !p.NoWrap && d.justify;
  bool justified = false;
  for (size_t i = 0; i < l->Lines.size(); i++) {
    Line& line = l->Lines[i];
    float left = 0;
    float right = box;
    if (i == 0) {
      if (line.RTL) {
        right = box - indent;
      } else {
        left = indent;
      }
    }
    Align align = p.Align;
    if (line.RTL && align == AlignStart) {
      align = AlignEnd;
    } else if (line.RTL && align == AlignEnd) {
      align = AlignStart;
    }
    bool endsParagraph = line.End == n || l->Runes[static_cast<size_t>(line.End)] == '\n' ||
                         (l->Truncated && i + 1 == l->Lines.size());
    if (justify && !endsParagraph) {
      auto [did, minX] = d.justify(line, l->Runes, right - left);
      if (did) {
        justified = true;
        left -= minX;
        align = AlignLeft;
      }
    }
    float x = left;
    if (align == AlignCenter) {
      x = left + 0.5f * (right - left - line.Width);
    } else if (align == AlignEnd || align == AlignRight) {
      x = right - line.Width;
    }
    if (x != 0) {
      line.X += x;
      for (Glyph& g : line.Glyphs) g.X += x;
    }
  }
  if (justified) l->Width = layoutWidth(*l, indent);
  return l;
}

float naturalWidth(SystemData& d, const Params& p) {
  const bool wraps = !p.NoWrap && p.Width > 0;
  if (wraps || p.Text.find('\n') != std::string::npos) return layout(d, p)->Width;
  if (!p.RTL && printableASCII(p.Text)) {
    Style style = p.Style;
    if (style.Lang.empty()) style.Lang = d.lang;
    // The spans as shaping gets them: cut to the text, their ends ascending.
    const std::vector<Span> spans = cutSpans(DecodeSpans(p.Spans), 0, std::ssize(p.Text));
    if (const std::optional<float> w = plainWidth(d, style, spans, p.Text, p.KeepSpaces, p.Indent))
      return *w;
  }
  // The working state of layout() for its one paragraph, in its order: the
  // engine's scratch reset, the runes and spans decoded, the system's
  // language and the tab stop filled in.
  d.engine().resetScratch();
  const std::vector<char32_t> runes = decodeRunes(p.Text);
  const std::vector<Span> all = DecodeSpans(p.Spans);
  Style style = p.Style;
  if (style.Lang.empty()) style.Lang = d.lang;
  if (style.TabSize > 0 && d.tabs && std::find(runes.begin(), runes.end(), U'\t') != runes.end())
    style.tabStop = d.tabs(d, style);
  std::span<const char32_t> para(runes);
  if (!para.empty() && para.back() == '\r') para = para.first(para.size() - 1);
  const auto n = std::ssize(para);
  const std::vector<Span> spans = cutSpans(all, 0, n);
  if (anyPadding(spans) || std::find(para.begin(), para.end(), U'\u00AD') != para.end())
    return layout(d, p)->Width;
  float lineWidth = 0;
  if (n > 0) {
    const std::span<shapedLine> lines =
        d.engine().shape(para, style, spans, 0, isRTL(para, p.RTL), p.NoBreakWords);
    if (lines.size() > 1) return layout(d, p)->Width;
    if (!lines.empty()) {
      // buildLine's sum: every glyph but those of the white space that hangs
      // at the line's end, an inline object as wide as its span says.
      const shapedLine& sl = lines[0];
      int64_t trimmed = sl.end;
      if (!p.KeepSpaces) {
        while (trimmed > sl.start && trimmed <= n && hangs(para[static_cast<size_t>(trimmed - 1)]))
          trimmed--;
      }
      for (const shapedRun& run : sl.runs) {
        for (const Glyph& g : run.glyphs) {
          float advance = g.Advance;
          if (g.Cluster >= 0) {
            if (g.Cluster >= trimmed && g.Cluster < sl.end) continue;
            const Span* sp = spans.empty() ? nullptr : spanAt(spans, g.Cluster);
            if (sp != nullptr && sp->ObjectWidth > 0) advance = sp->ObjectWidth;
          }
          lineWidth += advance;
        }
      }
    }
  }
  lineWidth = std::max(lineWidth, 0.0f);
  // layoutWidth over the one line, the indent before it.
  return std::max(0.0f, lineWidth + indentOf(p.Indent));
}

float runWidth(SystemData& d, const Style& base, const Span& span, std::string_view text) {
  Span run = span;
  if (printableASCII(text)) {
    Style style = base;
    if (style.Lang.empty()) style.Lang = d.lang;
    run.End = std::ssize(text);
    if (const std::optional<float> w =
            plainWidth(d, style, {&run, 1}, text, /*keepSpaces=*/false, /*indent=*/0))
      return *w;
  }
  Params p;
  p.Text = text;
  p.Style = base;
  run.End = static_cast<int64_t>(base::RuneCount(text));
  p.Spans = EncodeSpans({run});
  return naturalWidth(d, p);
}

}  // namespace orvo::text::detail
