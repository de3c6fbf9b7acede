// The re-wrapping fast path: a kept left-to-right paragraph is set once as a
// whole line and then wrapped at any width from that line's glyphs, cut
// between words where clusters start, asking the native line breaker only for
// lines where it could break differently.

#include <unicode/uchar.h>

#include <algorithm>

#include "orvo/internal/text/coretext/core_text_engine.h"
#include "orvo/internal/text/coretext/core_text_fast.h"
#include "orvo/internal/text/unicode/utf16.h"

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

// Whether the line breaker finds no break opportunity inside a run of such
// runes: letters, digits, apostrophes and the marks that attach to them.
bool joins(char32_t r) {
  if (r < 0x80) {
    return r == '\'' || (r >= '0' && r <= '9') || (r >= 'a' && r <= 'z') || (r >= 'A' && r <= 'Z');
  }
  switch (u_getIntPropertyValue(static_cast<UChar32>(r), UCHAR_LINE_BREAK)) {
    case U_LB_ALPHABETIC:
    case U_LB_NUMERIC:
    case U_LB_COMBINING_MARK:
      return true;
    default:
      return false;
  }
}

// The white space the native breaker lets hang past the width.
bool hangsPast(char32_t r) { return r == ' ' || r == 0x3000 || r == 0xA0; }

}  // namespace

bool plainWord(std::span<const char32_t> word) {
  size_t a = 0;
  size_t b = word.size();
  while (a < b && opens(word[a])) a++;
  while (b > a && closes(word[b - 1])) b--;
  if (a == b) return false;
  return std::all_of(word.begin() + static_cast<std::ptrdiff_t>(a),
                     word.begin() + static_cast<std::ptrdiff_t>(b), joins);
}

std::pair<uint64_t, uint64_t> coreText::wrapStats() const {
  std::pair<uint64_t, uint64_t> out;
  for (const auto& [key, wf] : wrapFonts_) {
    out.first += wf.lines;
    out.second += wf.checked;
  }
  return out;
}

std::unique_ptr<coreText::shapedWhole> coreText::shapeWhole(ct::cfRef typesetter,
                                                            std::span<const char32_t> runes,
                                                            bool italic) {
  size_t n = runes.size();
  ct::cfRef native = c_.CTTypesetterCreateLine(
      typesetter, ct::cfRange{0, static_cast<ct::cfIndex>(index_.size() - 1)});
  if (native == nullptr) return nullptr;
  std::unique_ptr<shapedWhole> whole;
  ct::cfRef runs = c_.CTLineGetGlyphRuns(native);
  ct::cfRef run =
      runs && c_.CFArrayGetCount(runs) == 1 ? c_.CFArrayGetValueAtIndex(runs, 0) : nullptr;
  ct::cfIndex count = run ? c_.CTRunGetGlyphCount(run) : 0;
  if (count > 0 && count < shapedWhole::kClusterStarts && (c_.CTRunGetStatus(run) & 0x1) == 0) {
    size_t glyphs = static_cast<size_t>(count);
    ct::cfRef attrs = c_.CTRunGetAttributes(run);
    ct::cfRef nf = attrs ? c_.CFDictionaryGetValue(attrs, c_.kCTFontAttributeName) : nullptr;
    bool slanted = italic || (attrs && c_.CFDictionaryGetValue(attrs, italic_) != nullptr);
    if (nf == nullptr) {
      c_.CFRelease(native);
      return nullptr;
    }
    // The spare's lists are taken unless they are more than twice as long as
    // this text needs, which would keep that much more memory alive.
    if (spareWhole_ != nullptr && spareWhole_->firstGlyph.capacity() <= 2 * (n + 1)) {
      whole = std::move(spareWhole_);
    } else {
      whole = std::make_unique<shapedWhole>();
    }
    shapedWhole& w = *whole;
    w.font = runFont(nf, slanted);
    // The glyphs stay where the run keeps them; only what wrapping asks of
    // each rune is worked out here.
    runLists lists = readRun(run, glyphs, &w);
    // Both per-rune lists grow as clusters are met rather than being cleared
    // first: a paragraph's lists are too long to write twice.
    w.firstGlyph.clear();
    w.firstGlyph.reserve(n + 1);
    w.runeAdvances.clear();
    w.runeAdvances.reserve(n);
    // Clusters must start at the first rune and never go back, so that a cut
    // between clusters is a cut between glyphs.
    size_t next = 0;  // runes before it have their first glyph
    for (size_t g = 0; g < glyphs; g++) {
      ct::cfIndex unit = lists.units[g];
      auto u = static_cast<size_t>(unit);
      auto cluster = unit < 0 || u + 1 >= index_.size() || (u > 0 && index_[u] == index_[u - 1])
                         ? -1
                         : static_cast<int64_t>(index_[u]);
      if (cluster < 0 || (g == 0 && cluster != 0) || static_cast<size_t>(cluster) + 1 < next) {
        whole.reset();
        break;
      }
      for (; next <= static_cast<size_t>(cluster); next++) {
        uint32_t starts = next == static_cast<size_t>(cluster) ? shapedWhole::kClusterStarts : 0;
        w.firstGlyph.push_back(static_cast<uint32_t>(g) | starts);
        w.runeAdvances.push_back(0);
      }
      w.runeAdvances[static_cast<size_t>(cluster)] += lists.advances[g].width;
    }
    if (whole) {
      for (; next <= n; next++) w.firstGlyph.push_back(static_cast<uint32_t>(glyphs));
      w.runeAdvances.resize(n);
      w.glyphs = lists;
      w.line = native;
      return whole;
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
    kept.whole = shapeWhole(kept.typesetter, runes, style.Italic);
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
    // Shaping the space rebuilt the text's units; rebuild them for this text.
    u16_.clear();
    index_.clear();
    appendUTF16(u16_, index_, runes);
  }
  float space = wrapFonts_[nativeFont].space;
  if (space < 0) return {};
  const shapedWhole& whole = *kept.whole;
  size_t n = runes.size();
  // Each rune's first unit, for the lines the native breaker sets; found when
  // the first of them is.
  bool unitsKnown = false;
  auto unitOf = [&](size_t rune) {
    if (!unitsKnown) {
      at_.assign(n + 1, 0);
      for (size_t r = 0; r < n; r++) at_[r + 1] = at_[r] + (runes[r] > 0xFFFF ? 2 : 1);
      unitsKnown = true;
    }
    return at_[rune];
  };
  auto clusterStarts = [&whole, n](size_t r) {
    return r == n || (whole.firstGlyph[r] & shapedWhole::kClusterStarts) != 0;
  };
  double limit = double{width} + kWrapWidthSlack;
  const uint16_t* ids = whole.glyphs.ids;
  const ct::cgPoint* points = whole.glyphs.points;
  const ct::cgSize* advances = whole.glyphs.advances;
  const ct::cfIndex* units = whole.glyphs.units;
  auto runeOf = [&](size_t k) {
    return static_cast<int64_t>(index_[static_cast<size_t>(units[k])]);
  };
  // The pen on the whole line at glyph wholeAt: the advances before it
  // summed in order, as the whole line's pens were.
  size_t wholeAt = 0;
  double wholePen = 0;
  lineList_.clear();
  size_t b = 0;
  while (b < n) {
    // The longest run of whole words from b that fits, measured as the native
    // breaker measures: the advances of the clusters from the line's start,
    // white space hanging past the width.
    double pen = 0;
    size_t end = b;
    size_t wordEnd = b;
    while (end < n) {
      wordEnd = end;
      double at = pen;
      bool fits = true;
      for (; wordEnd < n && runes[wordEnd] != ' '; wordEnd++) {
        wrapMeasured_++;
        fits = fits && (hangsPast(runes[wordEnd]) || at + whole.runeAdvances[wordEnd] <= limit);
        // A first word that does not fit goes to the native breaker whatever
        // follows in it: read to its end, a word of a megabyte was read again
        // for each of its thousands of lines.
        if (!fits && end == b) break;
        at += whole.runeAdvances[wordEnd];
      }
      if (!fits) break;
      end = wordEnd;
      while (end < n && runes[end] == ' ') {
        wrapMeasured_++;
        at += whole.runeAdvances[end++];
      }
      pen = at;
    }
    // The native breaker may break inside a word that does not fit unless it
    // is plain.
    bool nextPlain = end == n || plainWord(runes.subspan(end, wordEnd - end));
    if (end == b || !clusterStarts(b) || !nextPlain || !clusterStarts(end)) {
      ct::cfIndex from = unitOf(b);
      ct::cfIndex length =
          std::max<ct::cfIndex>(1, c_.CTTypesetterSuggestLineBreak(kept.typesetter, from, limit));
      ct::cfRef native = c_.CTTypesetterCreateLine(kept.typesetter, ct::cfRange{from, length});
      if (native == nullptr) return {};
      lineList_.push_back(line(native, index_, u16_.size(), style.Italic));
      c_.CFRelease(native);
      b = static_cast<size_t>(index_[static_cast<size_t>(from + length)]);
      continue;
    }
    // The line's glyphs as the native typesetter cuts them from the whole
    // line: pens from the line's start, each glyph's offset from its pen on
    // the whole line kept, and gaps closed as closeGaps closes them, while
    // each glyph is at hand. The line gets a list of its own, which the
    // layout takes.
    size_t first = whole.firstGlyph[b] & ~shapedWhole::kClusterStarts;
    size_t last = whole.firstGlyph[end] & ~shapedWhole::kClusterStarts;
    for (; wholeAt < first; wholeAt++) wholePen += advances[wholeAt].width;
    double x = 0;
    float reach = 0;  // closeGaps's pen
    std::vector<Glyph>& list = scratch_.own.emplace_back(last - first);
    // Written through a pointer of its own: a store of a glyph's font could
    // otherwise be the list's end, which each push would then reload.
    Glyph* out = list.data();
    const Font* font = whole.font.get();
    for (size_t k = first; k < last; k++, out++) {
      double wide = advances[k].width;
      auto at = static_cast<float>(x + (points[k].x - wholePen));
      reach = k == first ? at : closeGap(at, reach, out[-1].Advance);
      auto advance = static_cast<float>(wide);
      reach += advance;
      *out = Glyph{.Font = font,
                   .ID = ids[k],
                   .X = at,
                   .Y = static_cast<float>(-points[k].y),
                   .Advance = advance,
                   .Cluster = runeOf(k)};
      x += wide;
      wholePen += wide;
    }
    wholeAt = last;
    std::span<Glyph> glyphs(list);
    // A space that ends a line is set without the kerning it had beside the
    // next word.
    if (end < n && last > first && runeOf(last - 1) == static_cast<int64_t>(end - 1))
      glyphs.back().Advance = space;
    shapedRun run{whole.font, static_cast<int64_t>(b), static_cast<int64_t>(end), glyphs, &list};
    lineList_.push_back(shapedLine{static_cast<int64_t>(b), static_cast<int64_t>(end),
                                   scratch_.runs.copy(std::span<const shapedRun>(&run, 1))});
    b = end;
  }
  std::span<shapedLine> lines = scratch_.lines.copy(lineList_);
  wrapFont& wf = wrapFonts_[nativeFont];
  wf.lines++;
  if (wf.checked >= kWrapTrustedChecks && wf.lines % kWrapCheckEvery != 0) return lines;
  std::span<shapedLine> native =
      typesetLines(kept.typesetter, u16_.size(), nullptr, index_, style.Italic, width);
  wrapFont& checked = wrapFonts_[nativeFont];
  if (sameLines(lines, native)) {
    checked.checked++;
    return lines;
  }
  checked.disagreed = true;
  return native;
}

}  // namespace orvo::text::coretext
