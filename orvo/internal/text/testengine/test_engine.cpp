/*
 * Stands in for a platform text engine with results that can be worked out by hand: advances are
 * simple fractions of the size, and glyph IDs are the runes themselves. Its centre is shape, which
 * cuts text into clusters, fills lines greedily, puts each line in visual order with ICU and
 * returns spans that lie in scratch_, which resetScratch resets. Glyph images and outlines are
 * computed from the ID alone, without a font file. Public counters record the calls, and the
 * options decide which optional interfaces the as... methods offer.
 */
#include "orvo/internal/text/testengine/test_engine.h"

#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <cmath>

#include "base/error.h"
#include "orvo/internal/text/lines/paragraph.h"
#include "orvo/internal/text/stub_engine.h"
#include "orvo/internal/text/unicode/boundaries.h"
#include "orvo/internal/text/unicode/unicode.h"
#include "orvo/internal/text/unicode/utf16.h"

namespace orvo::text::testengine {
namespace {

// Slack for the rounding in sums of floats: a line that is over its width by less than this still
// fits. The tab stops use it too, there as a fraction of a stop.
constexpr float kFits = 0.001f;

// Such runes join the cluster before them and add no advance. A rune that follows U+200D still
// starts a cluster of its own.
bool isExtend(char32_t r) {
  return r == 0x200D || u_hasBinaryProperty(static_cast<UChar32>(r), UCHAR_GRAPHEME_EXTEND);
}

// Wide runes advance a full em instead of half of one. The two ranges, CJK punctuation and
// fullwidth forms, come first because many of their runes have a script other than the five tested
// below. Runes under U+1100, where the Hangul letters begin, are narrow without asking ICU.
bool isWide(char32_t r) {
  if (r >= 0x3000 && r <= 0x303F) return true;
  if (r >= 0xFF01 && r <= 0xFF60) return true;
  if (r < 0x1100) return false;
  UErrorCode err = U_ZERO_ERROR;
  UScriptCode s = uscript_getScript(static_cast<UChar32>(r), &err);
  return s == USCRIPT_HAN || s == USCRIPT_HIRAGANA || s == USCRIPT_KATAKANA ||
         s == USCRIPT_HANGUL || s == USCRIPT_BOPOMOFO;
}

// One cluster: the runes [start, end) drawn by one base glyph (or none) and
// the glyphs of its marks.
struct cluster {
  int64_t start = 0;
  int64_t end = 0;
  // The plain pointer goes into the glyphs and is compared to find font changes; shared is what
  // keeps the font alive through the run.
  const Font* font = nullptr;
  std::shared_ptr<const Font> shared;
  float advance = 0;  // base glyph plus letter spacing; a tab's is set per line
  uint32_t id = 0;
  // False for a soft hyphen when the options give it no glyph. The cluster still moves the pen by
  // its advance.
  bool glyph = true;  // the base rune has a glyph
  bool tab = false;
};

// A closed ICU handle.
struct bidiHandle {
  // Must not be copied, since both copies would close the same ICU object.
  UBiDi* p = ubidi_open();
  ~bidiHandle() { ubidi_close(p); }
};

}  // namespace

Engine::Engine(Options options) : options_(std::move(options)) {}

std::vector<FontFamily> Engine::appFamilies() { return registered_; }

float Engine::baseline(float y) { return std::round(y); }

std::vector<Stroke> Engine::decorate(const decoRange& r) { return decorateLine(r, *this); }

// The style's size alone picks the font, so bold and italic styles share it with the regular one.
// Calls made by shape are counted too.
std::shared_ptr<const Font> Engine::font(const Style& style) {
  fontCalls++;
  return fixedFont(fonts_, style.FontSize());
}

// Makes an image whose size and bytes follow from the arguments. At scale 1, ID 97 gives a width
// of 2 + 97 % 5 = 4 and a height of 3 + 97 % 7 = 9.
bitmap Engine::glyph(const Font* font, uint32_t id, float scale, float subX, Shade, bool subpixel) {
  glyphCalls++;
  glyphOffsets.push_back(subX);
  // Nothing to draw: the bitmap is empty, though the call and its offset have been recorded.
  if (id == 0 || u_isUWhiteSpace(static_cast<UChar32>(id))) return {};
  auto side = [scale](uint32_t pixels) {
    // At least one pixel remains however small the scale is.
    return std::max(1, static_cast<int>(std::lround(static_cast<float>(pixels) * scale)));
  };
  bitmap b;
  b.w = side(2 + id % 5);
  b.h = side(3 + id % 7);
  // The offset inside a pixel is blown up to whole pixels, 0.25 to 4, so that a test can see which
  // one was asked for.
  b.left = static_cast<int>(subX * 16);
  b.top = -b.h;
  b.color = font && font->color;
  b.subpixel = subpixel && options_.subpixel && !b.color;
  // An image with a side over 4096 comes back with its size but no pixels, so pix can be empty
  // although w and h are not 0.
  if (b.w > 4096 || b.h > 4096) return b;
  size_t bytes =
      static_cast<size_t>(b.w) * static_cast<size_t>(b.h) * (b.color || b.subpixel ? 4 : 1);
  b.pix.resize(bytes);
  for (size_t i = 0; i < bytes; i++) {
    // The cast wraps at 256. ID 97 with no offset starts 97, 100, 103, so images of different
    // glyphs or offsets can be told apart.
    b.pix[i] = static_cast<uint8_t>(id + 3 * i + static_cast<uint32_t>(subX * 16));
  }
  return b;
}

bool Engine::join() { return options_.joins; }

placement Engine::positions(const Font*, float, bool) { return options_.steps; }

base::Result<void> Engine::registerFont(std::span<const uint8_t> data, const std::string& family) {
  // Refused before registered_ is touched, so a failure leaves the list of families as it was. The
  // bytes themselves are not read.
  if (data.empty()) return base::Fail(base::Error::New("testengine: no font data"));
  registered_.push_back(FontFamily{.Name = family});
  return base::Ok();
}

void Engine::resetScratch() { scratch_.resetScratch(); }

// Works in stages on the same cluster list: measure clusters, split them into lines, then order
// and place each line. A width of 0 or less means no wrapping. Empty text is counted as a call and
// gives no lines.
std::span<shapedLine> Engine::shape(std::span<const char32_t> runes, const Style& style,
                                    std::span<const Span> spans, float width, bool rtl,
                                    bool noBreakWords) {
  shapeCalls++;
  widths.push_back(width);
  auto n = std::ssize(runes);
  if (n == 0) return {};

  // Clusters in logical order; the style and font change only between spans.
  std::vector<cluster> clusters;
  clusters.reserve(static_cast<size_t>(n));
  int64_t spanAt = -1;
  const Span* sp = nullptr;
  Style s;
  std::shared_ptr<const Font> f;
  for (int64_t i = 0; i < n;) {
    int64_t k = detail::spanIndex(spans, i);
    // An index equal to the number of spans means that no span covers this rune, and the base
    // style applies. The look-up happens at cluster starts, so a cluster that crosses a span's end
    // keeps the style of its first rune.
    if (k != spanAt || !f) {
      spanAt = k;
      sp = k < std::ssize(spans) ? &spans[static_cast<size_t>(k)] : nullptr;
      s = sp ? detail::spanStyle(style, *sp) : style;
      f = font(s);
    }
    cluster c;
    c.start = i;
    c.shared = f;
    c.font = f.get();
    float em = s.FontSize();
    char32_t r = runes[static_cast<size_t>(i)];
    int64_t j = i + 1;
    c.id = r;
    // Tested first, so an object takes the width its span states whatever rune stands for it.
    if (sp && sp->ObjectWidth > 0) {
      c.advance = sp->ObjectWidth;
    } else if (options_.ligatures && r == 'f' && j < n && runes[static_cast<size_t>(j)] == 'i') {
      // One glyph for two runes at the width of one letter. The extra step of j puts the "i" into
      // this cluster, and the loop over marks below has to skip it as well.
      c.id = 0xFB01;
      c.advance = 0.5f * em;
      j++;
    } else if (r == '\t') {
      c.tab = true;
    } else if (r == 0xAD) {
      c.advance = options_.softHyphenAdvance;
      c.glyph = options_.softHyphenGlyph;
    } else if (detail::isWhiteSpace(r)) {
      c.advance = options_.spaceEm * em;
    } else if (isWide(r)) {
      c.advance = em;
    } else {
      c.advance = 0.5f * em;
    }
    // Letter spacing goes to clusters that show a glyph. A tab is left out, since its advance must
    // end exactly on a stop.
    if (!c.tab && c.glyph) c.advance += s.LetterSpacing;
    while (j < n && isExtend(runes[static_cast<size_t>(j)])) j++;
    c.end = j;
    clusters.push_back(std::move(c));
    i = j;
  }

  // A tab's advance depends on where its line starts: it is set per line.
  auto tabAdvance = [&](float x) {
    float stop = style.tabStop;
    // Without a usable stop a tab is a quarter of the base size wide.
    if (!(stop > 0)) return 0.25f * style.FontSize();
    // With stops every 30, a tab at 0 advances 30, and so does one at 30, which moves on to 60.
    // The slack makes 29.99 count as 30, so rounding does not leave a tab of almost no width.
    return (std::floor(x / stop + kFits) + 1) * stop - x;
  };

  // Greedy lines over clusters.
  std::vector<bool> opps = lineBreaks(seg_, {}, runes);
  std::vector<std::pair<size_t, size_t>> lineClusters;  // [first, last) cluster of each line
  // At size 20, width 60 and spaces of 5, "thread 0" reaches 60 after "thread". The space hangs
  // and takes x to 65, and "0" would make 75, so the line ends after the space, where best points.
  for (size_t first = 0; first < clusters.size();) {
    float x = 0;
    size_t at = first;
    size_t best = first;  // the cluster after the last break opportunity that fits
    for (; at < clusters.size(); at++) {
      cluster& c = clusters[at];
      // Set again on each visit: a tab that moves to the next line is measured from its new place.
      if (c.tab) c.advance = tabAdvance(x);
      bool hanging = detail::hangs(runes[static_cast<size_t>(c.start)]);
      // White space that hangs never ends a line. The test at > first leaves at least one cluster
      // on a line, however narrow the width, and without it the outer loop would not advance.
      if (width > 0 && !hanging && x + c.advance > width + kFits && at > first) break;
      x += c.advance;
      if (opps[static_cast<size_t>(c.end)]) best = at + 1;
    }
    size_t last = at;
    if (at < clusters.size()) {
      // Break at the last opportunity that fits. With none, the word is cut at the overflowing
      // cluster, or, with noBreakWords, runs on past the width to its next opportunity.
      if (best > first) {
        last = best;
      } else if (noBreakWords) {
        last = at;
        while (last < clusters.size() && !opps[static_cast<size_t>(clusters[last].end)]) last++;
        // The search stops on the cluster that ends at the opportunity, which still belongs to the
        // line; min covers a search that ran off the end.
        last = std::min(last + 1, clusters.size());
      }
    }
    lineClusters.emplace_back(first, last);
    first = last;
  }

  // Visual order per line from the bidi algorithm.
  std::vector<char16_t> units;
  std::vector<int> index;
  appendUTF16(units, index, runes);
  std::vector<int32_t> unitOf(static_cast<size_t>(n) + 1, static_cast<int32_t>(units.size()));
  // Goes from the last unit to the first, so a rune of two UTF-16 units ends up with the position
  // of its first. The entry for the end of the text keeps the unit count.
  for (size_t u = units.size(); u-- > 0;)
    unitOf[static_cast<size_t>(index[u])] = static_cast<int32_t>(u);
  // ICU's line object refers to the paragraph's data, so para is declared first and closed last.
  bidiHandle para;
  bidiHandle line;
  UErrorCode err = U_ZERO_ERROR;
  // The base direction is the caller's, level 1 or 0, and is not guessed from the text.
  ubidi_setPara(para.p, reinterpret_cast<const UChar*>(units.data()),
                static_cast<int32_t>(units.size()), rtl ? 1 : 0, nullptr, &err);

  std::span<shapedLine> out = scratch_.lines.take(lineClusters.size());
  for (size_t li = 0; li < lineClusters.size(); li++) {
    auto [first, last] = lineClusters[li];
    int64_t start = clusters[first].start;
    int64_t end = clusters[last - 1].end;
    const int32_t lineStart = unitOf[static_cast<size_t>(start)];
    const int32_t lineEnd = unitOf[static_cast<size_t>(end)];
    ubidi_setLine(para.p, lineStart, lineEnd, line.p, &err);
    if (U_FAILURE(err)) {
      // A paragraph separator inside the line (U+2029, U+001C, a lone CR in
      // a text area): ICU makes a line of one paragraph only, so the line's
      // own text is ordered alone, as a platform's typesetter orders it.
      err = U_ZERO_ERROR;
      ubidi_setPara(line.p, reinterpret_cast<const UChar*>(units.data() + lineStart),
                    lineEnd - lineStart, rtl ? 1 : 0, nullptr, &err);
    }
    int32_t count = ubidi_countRuns(line.p, &err);
    if (U_FAILURE(err)) base::Fatal("testengine: ICU bidi failed");

    std::vector<shapedRun> runs;
    std::vector<std::vector<Glyph>> runGlyphs;
    float x = 0;
    int32_t runVisual = -1;
    for (int32_t v = 0; v < count; v++) {
      int32_t logical = 0;
      int32_t length = 0;
      bool runRTL = ubidi_getVisualRun(line.p, v, &logical, &length) == UBIDI_RTL;
      int64_t from = index[static_cast<size_t>(unitOf[static_cast<size_t>(start)] + logical)];
      // A run at the end of the text reads one entry past the last unit, so index has to hold one
      // for the end.
      int64_t to =
          index[static_cast<size_t>(unitOf[static_cast<size_t>(start)] + logical + length)];
      // The run's clusters, found in the line's (in logical order) rather
      // than by a look at every one of them per run, which made a line of
      // many bidi runs cost its runs times its clusters.
      std::vector<size_t> order;
      auto lineEnd = clusters.begin() + static_cast<std::ptrdiff_t>(last);
      // Works because clusters are stored by rising start. A cluster belongs to the run that holds
      // its first rune.
      auto c = std::lower_bound(clusters.begin() + static_cast<std::ptrdiff_t>(first), lineEnd,
                                from, [](const cluster& cl, int64_t at) { return cl.start < at; });
      for (; c != lineEnd && c->start < to; ++c) {
        order.push_back(static_cast<size_t>(c - clusters.begin()));
      }
      // Glyphs are placed from left to right, so in a right-to-left run the last cluster in the
      // text gets the smallest x.
      if (runRTL) std::reverse(order.begin(), order.end());
      for (size_t c : order) {
        const cluster& cl = clusters[c];
        // A shaped run has one font and one direction, so a new one starts at each visual run and
        // at each font change inside it.
        if (runs.empty() || runs.back().font.get() != cl.font || runVisual != v) {
          runVisual = v;
          runs.push_back(shapedRun{.font = cl.shared, .start = cl.start, .end = cl.end});
          runGlyphs.emplace_back();
        }
        shapedRun& run = runs.back();
        // Clusters of a right-to-left run arrive with falling starts, so both ends have to be able
        // to grow.
        run.start = std::min(run.start, cl.start);
        run.end = std::max(run.end, cl.end);
        std::vector<Glyph>& glyphs = runGlyphs.back();
        if (cl.glyph) {
          glyphs.push_back(Glyph{.Font = cl.font,
                                 .ID = cl.id,
                                 .X = x,
                                 .Advance = cl.advance,
                                 .RTL = runRTL,
                                 .Cluster = cl.start});
        }
        // Marks begin after the base rune, or after two runes for the ligature. They sit at the
        // base glyph's x and do not move the pen.
        int64_t base = cl.id == 0xFB01 ? cl.start + 2 : cl.start + 1;
        for (int64_t m = base; m < cl.end; m++) {
          glyphs.push_back(Glyph{.Font = cl.font,
                                 .ID = static_cast<uint32_t>(runes[static_cast<size_t>(m)]),
                                 .X = x,
                                 .RTL = runRTL,
                                 .Cluster = cl.start});
        }
        x += cl.advance;
      }
    }
    for (size_t r = 0; r < runs.size(); r++) {
      // Copied when the line is complete, because the vectors may move their glyphs while they
      // grow.
      runs[r].glyphs = scratch_.glyphs.copy(std::span<const Glyph>(runGlyphs[r]));
    }
    std::span<shapedRun> kept = scratch_.runs.take(runs.size());
    std::move(runs.begin(), runs.end(), kept.begin());
    out[li] = shapedLine{.start = start, .end = end, .runs = kept};
  }
  return out;
}

// A null function says there are no installed families to list. Otherwise it holds its own copy,
// so it does not depend on the engine after this call.
std::function<std::vector<FontFamily>()> Engine::systemFamilies() {
  if (options_.installed.empty()) return nullptr;
  std::vector<FontFamily> installed = options_.installed;
  return [installed] { return installed; };
}

std::pair<scene::TextParams, bool> Engine::textParams() {
  return {scene::TextParams{}, options_.subpixel};
}

// Null tells the caller that the engine lacks this ability; the other as... methods follow the
// same rule. System then only records the settings concerned.
uiFamilySetter* Engine::asUIFamilySetter() { return options_.offersUIFamily ? this : nullptr; }
fontRenderer* Engine::asFontRenderer() { return options_.offersRendering ? this : nullptr; }
shapingKeeper* Engine::asShapingKeeper() { return options_.offersShapingKeeper ? this : nullptr; }
fontForgetter* Engine::asFontForgetter() { return options_.offersFontForgetter ? this : nullptr; }

plainAdvancer* Engine::asPlainAdvancer() { return options_.offersPlainAdvances ? this : nullptr; }

// Fills one advance for each rune from space to '~', with out[0] for the space. A false result
// means that widths cannot be added up and out is untouched; the call is counted either way. At
// size 20 with no spacing a letter gets 10.
bool Engine::plainAdvances(const Style& style, std::span<float, 95> out) {
  plainCalls++;
  // "fi" would become one glyph.
  if (options_.ligatures) return false;
  // shape's advances for these runes, operation for operation.
  const float em = style.FontSize();
  for (char32_t r = 0x20; r <= 0x7E; r++) {
    float advance = detail::isWhiteSpace(r) ? options_.spaceEm * em : 0.5f * em;
    advance += style.LetterSpacing;
    out[r - 0x20] = advance;
  }
  return true;
}

void Engine::setUIFamily(const std::string& family) { uiFamily = family; }

void Engine::setFontRendering(const std::string& antialias, const std::string& hinting,
                              const std::string& subpixels) {
  rendering = {antialias, hinting, subpixels};
}

void Engine::endFrame() { endFrames++; }

void Engine::releaseShaping() { releases++; }

int Engine::fontCount() { return nativeFonts; }

// The ink bands are looked up by font address, so they are dropped with the fonts. Setting the
// count to 0 puts it back under System's limit, or the next EndFrame would ask again.
void Engine::forgetFonts() {
  forgets++;
  bands.clear();
  nativeFonts = 0;
}

void Engine::releaseFonts() {}

// Both decorations scale with the font: at size 20 the underline has position 2 and thickness 1,
// the strikethrough position 5 and the same thickness.
decoPlace Engine::underline(const Font& font) {
  return {.position = 0.1f * font.Size, .thickness = 0.05f * font.Size};
}

decoPlace Engine::strikethrough(const Font& font) {
  return {.position = 0.25f * font.Size, .thickness = 0.05f * font.Size};
}

inkExtent Engine::inkInBand(const Font& font, uint32_t glyph, float lo, float hi) {
  // The outline is passed as a function, so outlineCalls shows how often the band look-up really
  // needed one.
  return bands.inBand(&font, glyph, lo, hi, [&] { return outline(font, glyph); });
}

// A glyph is a closed box with y pointing up from the baseline. At size 20 it spans 2 to 8 across
// and 0 to 14 in height, and starts at -5 for letters that descend and for wide runes. That lets a
// test predict where an underline meets ink.
std::vector<outlineSegment> Engine::outline(const Font& font, uint32_t glyph) {
  outlineCalls++;
  if (glyph == 0 || u_isUWhiteSpace(static_cast<UChar32>(glyph))) return {};
  double em = font.Size;
  bool descends = glyph == 'g' || glyph == 'j' || glyph == 'p' || glyph == 'q' || glyph == 'y' ||
                  isWide(static_cast<char32_t>(glyph));
  double left = 0.1 * em;
  double right = 0.4 * em;
  double bottom = descends ? -0.25 * em : 0;
  double top = 0.7 * em;
  return {{left, bottom, right, bottom},
          {right, bottom, right, top},
          {right, top, left, top},
          {left, top, left, bottom}};
}

}  // namespace orvo::text::testengine
