// The re-wrapping fast path: a kept Latin paragraph is shaped once as a
// whole and then wrapped at any width from its pen positions, asking the
// native line breaker only for lines where it could break differently.

#include <unicode/uchar.h>

#include <algorithm>

#include "orvo/internal/text/coretext/core_text_engine.h"
#include "orvo/internal/text/coretext/core_text_fast.h"

namespace orvo::text::coretext {
namespace {

constexpr uint64_t kWrapTrustedChecks = 16;
constexpr uint64_t kWrapCheckEvery = 256;
constexpr double kWrapWidthSlack = 1.0 / 1024;

bool opens(char32_t r) { return r == '(' || r == '[' || r == '{' || r == '"' || r == '\''; }

bool closes(char32_t r) {
  switch (r) {
    case '.':
    case ',':
    case ';':
    case ':':
    case '!':
    case '?':
    case ')':
    case ']':
    case '}':
    case '"':
    case '\'':
      return true;
    default:
      return false;
  }
}

}  // namespace

bool plainWord(std::span<const char32_t> word) {
  size_t a = 0;
  size_t b = word.size();
  while (a < b && opens(word[a])) a++;
  while (b > a && closes(word[b - 1])) b--;
  if (a == b) return false;
  return std::all_of(word.begin() + static_cast<std::ptrdiff_t>(a),
                     word.begin() + static_cast<std::ptrdiff_t>(b),
                     [](char32_t r) { return r == '\'' || u_isalnum(static_cast<UChar32>(r)); });
}

std::pair<uint64_t, uint64_t> coreText::wrapStats() const {
  std::pair<uint64_t, uint64_t> out;
  for (const auto& [key, wf] : wrapFonts_) {
    out.first += wf.lines;
    out.second += wf.checked;
  }
  return out;
}

std::unique_ptr<coreText::shapedWhole> coreText::shapeWhole(ct::cfRef typesetter, size_t n,
                                                            bool italic) {
  ct::cfRef native =
      c_.CTTypesetterCreateLine(typesetter, ct::cfRange{0, static_cast<ct::cfIndex>(n)});
  if (native == nullptr) return nullptr;
  std::unique_ptr<shapedWhole> whole;
  ct::cfRef runs = c_.CTLineGetGlyphRuns(native);
  ct::cfRef run =
      runs && c_.CFArrayGetCount(runs) == 1 ? c_.CFArrayGetValueAtIndex(runs, 0) : nullptr;
  if (run != nullptr && static_cast<size_t>(c_.CTRunGetGlyphCount(run)) == n &&
      (c_.CTRunGetStatus(run) & 0x1) == 0) {
    ct::cfRef attrs = c_.CTRunGetAttributes(run);
    ct::cfRef nf = attrs ? c_.CFDictionaryGetValue(attrs, c_.kCTFontAttributeName) : nullptr;
    bool slanted = italic || (attrs && c_.CFDictionaryGetValue(attrs, italic_) != nullptr);
    readRun(run, n);
    bool ok = nf != nullptr && n > 0;
    for (size_t i = 0; ok && i < n; i++)
      ok = runIndices_[i] == static_cast<ct::cfIndex>(i) && runPoints_[i].y == 0;
    if (ok) {
      whole = std::make_unique<shapedWhole>();
      whole->font = runFont(nf, slanted);
      whole->pens.resize(n + 1);
      for (size_t i = 0; i < n; i++) {
        whole->ids.push_back(runIDs_[i]);
        whole->advances.push_back(static_cast<float>(runAdvances_[i].width));
        whole->pens[i] = runPoints_[i].x;
      }
      whole->pens[n] = whole->pens[n - 1] + runAdvances_[n - 1].width;
    }
  }
  c_.CFRelease(native);
  return whole;
}

std::span<shapedLine> coreText::wrapKept(keptTypesetter& kept, std::span<const char32_t> runes,
                                         const Style& style, float width) {
  ct::cfRef nativeFont = kept.font;
  if (wrapFonts_[nativeFont].disagreed) return {};
  if (!kept.shaped) {
    kept.whole = shapeWhole(kept.typesetter, runes.size(), style.Italic);
    kept.shaped = true;
  }
  if (!kept.whole) return {};
  if (!wrapFonts_[nativeFont].spaceKnown) {
    wrapFonts_[nativeFont].spaceKnown = true;
    Style plain;
    plain.Family = style.Family;
    plain.Size = style.Size;
    plain.Weight = style.Weight;
    plain.Italic = style.Italic;
    char32_t space = ' ';
    std::span<shapedLine> lines = shapeText({&space, 1}, plain, {}, 0, false, false);
    float advance = -1;
    if (lines.size() == 1 && lines[0].runs.size() == 1 && lines[0].runs[0].glyphs.size() == 1)
      advance = lines[0].runs[0].glyphs[0].Advance;
    wrapFonts_[nativeFont].space = advance;
  }
  float space = wrapFonts_[nativeFont].space;
  if (space < 0) return {};
  const shapedWhole& whole = *kept.whole;
  size_t n = runes.size();
  std::vector<int> identity(n + 1);
  for (size_t i = 0; i <= n; i++) identity[i] = static_cast<int>(i);
  double limit = double{width} + kWrapWidthSlack;
  std::vector<shapedLine> out;
  size_t b = 0;
  while (b < n) {
    double pen = whole.pens[b];
    size_t end = b;
    bool lastPlain = true;
    while (end < n) {
      size_t wordEnd = end;
      while (wordEnd < n && runes[wordEnd] != ' ') wordEnd++;
      lastPlain = plainWord(runes.subspan(end, wordEnd - end));
      if (whole.pens[wordEnd] - pen > limit) break;
      end = wordEnd;
      while (end < n && runes[end] == ' ') end++;
    }
    if (end == b || (end < n && !lastPlain)) {
      ct::cfIndex length = std::max<ct::cfIndex>(
          1, c_.CTTypesetterSuggestLineBreak(kept.typesetter, static_cast<ct::cfIndex>(b), limit));
      ct::cfRef native = c_.CTTypesetterCreateLine(
          kept.typesetter, ct::cfRange{static_cast<ct::cfIndex>(b), length});
      if (native == nullptr) return {};
      out.push_back(line(native, identity, n, style.Italic));
      c_.CFRelease(native);
      b += static_cast<size_t>(length);
      continue;
    }
    std::span<Glyph> glyphs = glyphStorage(end - b);
    for (size_t i = b; i < end; i++) {
      glyphs[i - b] = Glyph{.Font = whole.font.get(),
                            .ID = whole.ids[i],
                            .X = static_cast<float>(whole.pens[i] - pen),
                            .Advance = whole.advances[i],
                            .Cluster = static_cast<int64_t>(i)};
    }
    if (end < n) glyphs.back().Advance = space;
    shapedRun run{whole.font, static_cast<int64_t>(b), static_cast<int64_t>(end), glyphs};
    out.push_back(shapedLine{static_cast<int64_t>(b), static_cast<int64_t>(end),
                             scratch_.runs.copy(std::span<const shapedRun>(&run, 1))});
    b = end;
  }
  std::span<shapedLine> lines = scratch_.lines.copy(out);
  wrapFont& wf = wrapFonts_[nativeFont];
  wf.lines++;
  if (wf.checked >= kWrapTrustedChecks && wf.lines % kWrapCheckEvery != 0) return lines;
  std::span<shapedLine> native =
      typesetLines(kept.typesetter, n, nullptr, identity, style.Italic, width);
  wrapFont& checked = wrapFonts_[nativeFont];
  if (sameLines(lines, native)) {
    checked.checked++;
    return lines;
  }
  checked.disagreed = true;
  return native;
}

}  // namespace orvo::text::coretext
