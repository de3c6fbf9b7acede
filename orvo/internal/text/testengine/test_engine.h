#pragma once

// A small deterministic text engine for tests of the text system and of what
// is built on it. The fallback engine never wraps; this one does, greedily,
// with fixed advances per rune class, so that line breaking, balancing,
// hyphenation, justification, ellipses, carets and selection can be exercised
// with geometry a test can work out by hand. It is test code, never linked
// into the product.
//
// Advances, in ems of the run's size (the span's Size when above 0, else the
// style's effective size):
//   white space                  0.25   (Options::spaceEm; a tab jumps to the next multiple of
//                                        the style's tab stop, else 0.25)
//   CJK ideographs, kana, Hangul,
//   fullwidth forms, U+3000-303F 1
//   combining marks, ZWJ,
//   variation selectors          0      (a glyph of its own in the cluster
//                                        of the rune before it)
//   soft hyphen                  Options::softHyphenAdvance (no glyph at all
//                                        without Options::softHyphenGlyph)
//   anything else                0.5
// plus the letter spacing of the run per cluster. A span with ObjectWidth
// above 0 reserves that advance per rune. With Options::ligatures, "fi"
// becomes one glyph (ID 0xFB01) half an em wide covering both runes. A glyph's
// ID is its rune. Lines break greedily at UAX #14 opportunities (trailing
// white space hangs); a word wider than the line breaks inside itself unless
// noBreakWords. Runs follow the bidi algorithm (ICU) and come in visual
// order, one per direction run and font; a font of size s has ascent 0.8 s,
// descent 0.2 s and no line gap.
//
// Glyph bitmaps are deterministic: white space (and glyph 0) has no ink; any
// other glyph is (2 + id % 5) x (3 + id % 7) pixels times the scale (rounded,
// at least 1; a side over 4096 stays so that size limits can be tested), with
// its top at minus its height and its left at the subpixel step in sixteenths;
// byte i of the pixels is (id + 3 i + 16 subX) mod 256, four bytes a pixel for
// a colour font and for per-channel coverage (Options::subpixel).
//
// Decorations follow the shared line geometry (line_decoration.h) with fixed
// metrics in ems of the glyph's font: the underline's centre 0.1 below the
// baseline, the strikethrough's 0.25 above it, both 0.05 thick. A glyph with
// ink has a rectangular outline from x 0.1 to 0.4 and y 0 to 0.7 (y upwards);
// the descenders g, j, p, q and y and the wide runes (as ideographs on their
// em box) reach down to -0.25.
//
// Thread contract: that of any engine (under the System lock).

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "orvo/internal/text/decoration/ink_bands.h"
#include "orvo/internal/text/decoration/line_decoration.h"
#include "orvo/internal/text/engine.h"
#include "orvo/internal/text/shape_scratch.h"
#include "orvo/internal/text/unicode/segmenter.h"

namespace orvo::text::testengine {

struct Options {
  bool ligatures = false;
  bool softHyphenGlyph = true;
  float softHyphenAdvance = 0;
  float spaceEm = 0.25f;              // the advance of white space, in ems
  std::vector<FontFamily> installed;  // what systemFamilies lists; none: no lister
  // Optional interfaces the engine offers.
  bool offersUIFamily = false;
  bool offersRendering = false;
  bool offersShapingKeeper = false;
  bool offersFontForgetter = false;
  // Gives the advances of printable ASCII for the System to add up (never
  // with ligatures, which join runes).
  bool offersPlainAdvances = true;
  bool joins = false;  // what join answers
  // Per-channel coverage: textParams allows it, and glyphs asked for it come
  // with four bytes a pixel.
  bool subpixel = false;
  // What positions answers for every font: subpixel steps and rounding.
  placement steps;
};

class Engine final : public engine,
                     public uiFamilySetter,
                     public fontRenderer,
                     public shapingKeeper,
                     public fontForgetter,
                     public plainAdvancer,
                     public decorationMetrics {
 public:
  explicit Engine(Options options = {});

  std::vector<FontFamily> appFamilies() override;
  float baseline(float y) override;
  std::vector<Stroke> decorate(const decoRange& r) override;
  std::shared_ptr<const Font> font(const Style& style) override;
  bitmap glyph(const Font* font, uint32_t id, float scale, float subX, Shade shade,
               bool subpixel) override;
  bool join() override;
  placement positions(const Font* font, float scale, bool subpixel) override;
  base::Result<void> registerFont(std::span<const uint8_t> data,
                                  const std::string& family) override;
  void resetScratch() override;
  std::span<shapedLine> shape(std::span<const char32_t> runes, const Style& style,
                              std::span<const Span> spans, float width, bool rtl,
                              bool noBreakWords) override;
  std::function<std::vector<FontFamily>()> systemFamilies() override;
  std::pair<scene::TextParams, bool> textParams() override;

  uiFamilySetter* asUIFamilySetter() override;
  fontRenderer* asFontRenderer() override;
  shapingKeeper* asShapingKeeper() override;
  fontForgetter* asFontForgetter() override;
  plainAdvancer* asPlainAdvancer() override;

  void setUIFamily(const std::string& family) override;
  void setFontRendering(const std::string& antialias, const std::string& hinting,
                        const std::string& subpixels) override;
  void endFrame() override;
  void releaseShaping() override;
  int fontCount() override;
  void forgetFonts() override;
  void releaseFonts() override;
  bool plainAdvances(const Style& style, std::span<float, 95> out) override;

  decoPlace underline(const Font& font) override;
  decoPlace strikethrough(const Font& font) override;
  inkExtent inkInBand(const Font& font, uint32_t glyph, float lo, float hi) override;
  // The outline of a glyph, in points, y upwards; none without ink.
  std::vector<outlineSegment> outline(const Font& font, uint32_t glyph);

  // What tests observe.
  int shapeCalls = 0;
  int plainCalls = 0;  // plainAdvances calls
  int glyphCalls = 0;
  std::vector<float> glyphOffsets;  // the subpixel offset of every glyph call
  std::vector<float> widths;        // the width of every shape call
  int fontCalls = 0;
  int endFrames = 0;
  int releases = 0;
  int forgets = 0;
  int nativeFonts = 0;  // what fontCount reports
  int outlineCalls = 0;
  inkBands bands;
  std::string uiFamily;
  std::vector<std::string> rendering;
  const shapeScratch& scratch() const { return scratch_; }

 private:
  Options options_;
  shapeScratch scratch_;
  std::map<float, std::shared_ptr<const Font>> fonts_;
  std::vector<FontFamily> registered_;
  segmenter seg_;
};

}  // namespace orvo::text::testengine
