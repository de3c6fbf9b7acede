// The short-number fast path: counters, percentages and prices of up to 32
// characters are assembled from cached per-font digit glyphs and pair
// advances instead of being typeset.

#include <array>
#include <cmath>

#include "orvo/internal/text/coretext/core_text_engine.h"
#include "orvo/internal/text/coretext/core_text_fast.h"
#include "orvo/internal/text/unicode/boundaries.h"

namespace orvo::text::coretext {
namespace {

// Builds a one-line result for short numeric texts from measurements cached per font and slant,
// and returns an empty span whenever it declines, so that coreText::shape goes on to shapeText. A
// symbol is measured by shaping it alone and a pair by shaping the two together, both on first
// use. Until 32 assembled lines of a font have matched full shaping, each is checked against it;
// later lines are checked once in 256. One mismatch sets disagreed, and that font's numbers are
// then declined.
constexpr size_t kMaxNumber = 32;
constexpr uint64_t kNumberTrustedChecks = 32;
constexpr uint64_t kNumberCheckEvery = 256;

// For each ASCII code: its place plus one in "0123456789.,+-%$", else 0.
constexpr std::array<uint8_t, 128> kSymbols = [] {
  std::array<uint8_t, 128> t{};
  constexpr std::string_view kSet = "0123456789.,+-%$";
  for (size_t i = 0; i < kSet.size(); i++)
    t[static_cast<unsigned char>(kSet[i])] = static_cast<uint8_t>(i + 1);
  return t;
}();

// Has to keep the order of kSet: kSymbols turns a character into an index and this array turns the
// index back into the character.
constexpr char32_t kSymbolRunes[] = U"0123456789.,+-%$";

// Lines with no run or several runs count as different, because the fast path builds exactly one.
// Fonts, ids and clusters must match exactly, while X and Advance may differ by 0.001 to absorb
// rounding of summed positions.
bool sameGlyphs(const shapedLine& a, const shapedLine& b) {
  if (a.start != b.start || a.end != b.end || a.runs.size() != 1 || b.runs.size() != 1)
    return false;
  const shapedRun& ra = a.runs[0];
  const shapedRun& rb = b.runs[0];
  if (ra.font != rb.font || ra.start != rb.start || ra.end != rb.end ||
      ra.glyphs.size() != rb.glyphs.size()) {
    return false;
  }
  for (size_t i = 0; i < ra.glyphs.size(); i++) {
    const Glyph& x = ra.glyphs[i];
    const Glyph& y = rb.glyphs[i];
    if (x.ID != y.ID || x.Font != y.Font || x.Cluster != y.Cluster || x.RTL != y.RTL ||
        x.Y != y.Y || std::abs(x.X - y.X) > 0.001f || std::abs(x.Advance - y.Advance) > 0.001f) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool sameLines(std::span<const shapedLine> a, std::span<const shapedLine> b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); i++) {
    if (!sameGlyphs(a[i], b[i])) return false;
  }
  return true;
}

bool sameNumber(std::span<const shapedLine> a, std::span<const shapedLine> b) {
  return a.size() == 1 && sameLines(a, b);
}

std::pair<uint64_t, uint64_t> coreText::numberStats() const {
  std::pair<uint64_t, uint64_t> out;
  for (const auto& [key, nf] : numbers_) {
    out.first += nf.lines;
    out.second += nf.checked;
  }
  return out;
}

coreText::numberGlyph& coreText::measureGlyph(numberFont& nf, int symbol, const Style& style) {
  numberGlyph& g = nf.glyphs[static_cast<size_t>(symbol)];
  if (g.known) return g;
  // Set before measuring, so a symbol that fails the tests below stays unusable and is not shaped
  // again at each call.
  g.known = true;
  char32_t rune = kSymbolRunes[symbol];
  // Calls shapeText directly, because shape would lead back into shapeNumber and from there to
  // this method.
  std::span<shapedLine> lines = shapeText({&rune, 1}, style, {}, 0, false, false);
  if (lines.size() != 1 || lines[0].runs.size() != 1 || lines[0].runs[0].glyphs.size() != 1)
    return g;
  const shapedRun& run = lines[0].runs[0];
  const Glyph& only = run.glyphs[0];
  // A glyph with an offset of its own cannot be placed by adding up advances, so it is refused.
  if (only.X != 0 || only.Y != 0 || only.Cluster != 0 || !run.font) return g;
  g.font = run.font;
  g.id = only.ID;
  g.advance = only.Advance;
  g.usable = true;
  return g;
}

coreText::numberPair& coreText::measurePair(numberFont& nf, int a, int b, const Style& style) {
  // The sixteen symbols have indices 0 to 15, so each ordered pair gets its own slot: "12" is 1 *
  // 16 + 2 = 18 and "21" is 33.
  numberPair& p = nf.pairs[static_cast<size_t>(a * 16 + b)];
  if (p.known) return p;
  p.known = true;
  const numberGlyph& ga = measureGlyph(nf, a, style);
  const numberGlyph& gb = measureGlyph(nf, b, style);
  if (!ga.usable || !gb.usable) return p;
  char32_t runes[2] = {kSymbolRunes[a], kSymbolRunes[b]};
  std::span<shapedLine> lines = shapeText(runes, style, {}, 0, false, false);
  if (lines.size() != 1 || lines[0].runs.size() != 1 || lines[0].runs[0].glyphs.size() != 2)
    return p;
  const std::span<Glyph> g = lines[0].runs[0].glyphs;
  // The pair is usable when both glyphs are those measured alone and the second starts where the
  // first one's advance ends. A ligature, a substituted glyph or a shifted mark fails here.
  bool ok = g[0].ID == ga.id && g[0].Font == ga.font.get() && g[1].ID == gb.id &&
            g[1].Font == gb.font.get() && g[0].X == 0 && g[0].Y == 0 && g[0].Cluster == 0 &&
            g[1].Y == 0 && g[1].Cluster == 1 && std::abs(g[1].X - g[0].Advance) <= 0.001f;
  if (!ok) return p;
  // The first glyph's advance with this neighbour after it, so any kerning between the two is
  // already included.
  p.advance = g[0].Advance;
  p.usable = true;
  return p;
}

std::span<shapedLine> coreText::shapeNumber(std::span<const char32_t> runes, const Style& style,
                                            std::span<const Span> spans, float width, bool rtl) {
  size_t n = runes.size();
  if (n < 1 || n > kMaxNumber || rtl || !spans.empty() || style.LetterSpacing != 0 ||
      !style.Features.empty() || style.tabStop > 0) {
    return {};
  }
  std::array<int, kMaxNumber> symbols{};
  for (size_t i = 0; i < n; i++) {
    // The range test comes first because kSymbols has just 128 entries.
    if (runes[i] >= 128 || kSymbols[runes[i]] == 0) return {};
    symbols[i] = kSymbols[runes[i]] - 1;
  }
  // The cache key holds no language, so a text whose shaping depends on one cannot use these
  // measurements.
  if (languageShapes(runes, style.Lang)) return {};
  ct::cfRef font = ctFont(style);
  if (font == nullptr) return {};
  // Slant is part of the key because the run font that the cached glyphs point to depends on it as
  // well as on the native font.
  auto key = std::make_pair(font, style.Italic);
  if (numbers_[key].disagreed) return {};
  std::array<float, kMaxNumber> advances{};
  double sum = 0;
  std::shared_ptr<const Font> first;
  for (size_t i = 0; i < n; i++) {
    const numberGlyph& g = measureGlyph(numbers_[key], symbols[i], style);
    // The result is a single run with a single font, so a symbol that fell back to another font
    // rules the whole text out.
    if (!g.usable || (i > 0 && g.font != first)) return {};
    if (i == 0) first = g.font;
    float advance = g.advance;
    // All but the last symbol take the advance measured with their right neighbour: "12%" adds
    // pair (1,2), pair (2,%) and the plain advance of "%".
    if (i + 1 < n) {
      const numberPair& p = measurePair(numbers_[key], symbols[i], symbols[i + 1], style);
      if (!p.usable) return {};
      advance = p.advance;
    }
    advances[i] = advance;
    sum += advance;
  }
  // A number too wide for the line has to be wrapped, which is left to shapeText. A width of zero
  // or less means no limit.
  if (width > 0 && sum > double{width} + 1.0 / 1024) return {};
  std::span<Glyph> glyphs = glyphStorage(n);
  // Summed in double and rounded per glyph, so rounding errors do not build up along the line.
  double x = 0;
  for (size_t i = 0; i < n; i++) {
    const numberGlyph& g = numbers_[key].glyphs[static_cast<size_t>(symbols[i])];
    glyphs[i] = Glyph{.Font = g.font.get(),
                      .ID = g.id,
                      .X = static_cast<float>(x),
                      .Advance = advances[i],
                      .Cluster = static_cast<int64_t>(i)};
    x += advances[i];
  }
  shapedRun run{first, 0, static_cast<int64_t>(n), glyphs};
  std::span<shapedRun> runs = scratch_.runs.copy(std::span<const shapedRun>(&run, 1));
  shapedLine line{0, static_cast<int64_t>(n), runs};
  std::span<shapedLine> lines = scratch_.lines.copy(std::span<const shapedLine>(&line, 1));
  numberFont& nf = numbers_[key];
  nf.lines++;
  if (nf.checked >= kNumberTrustedChecks && nf.lines % kNumberCheckEvery != 0) return lines;
  std::span<shapedLine> full = shapeText(runes, style, {}, width, false, false);
  numberFont& checked = numbers_[key];
  if (sameNumber(lines, full)) {
    checked.checked++;
    return lines;
  }
  checked.disagreed = true;
  // On a mismatch the caller already gets the fully shaped lines, not the assembled ones.
  return full;
}

}  // namespace orvo::text::coretext
