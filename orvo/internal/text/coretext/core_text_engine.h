#pragma once

// The Core Text engine: the text engine (engine.h) of this system on macOS,
// and on this machine over the stand-in's Core Text. It resolves styles to
// native fonts (families, generic names, weights, italics, OpenType features
// and a cascade of fallback families), shapes and breaks text with Core Text
// typesetters (keeping those of plain wrapped texts for 8 frames), gives
// inline objects room through run delegates, rasterises glyphs with Core
// Graphics, places underlines and strikethroughs from the fonts' own metrics,
// takes fast paths for short numbers and for wrapping kept paragraphs that
// set as one left-to-right run from that one line's glyphs, and offers the
// plain advances of printable ASCII where a font's tables prove them.
//
//   base::Result<std::unique_ptr<engine>> e = newEngine();   // core_text.h
//
// Ownership: every native reference the engine keeps (cached fonts,
// dictionaries, paragraph styles, typesetters) holds one retain; a Font owns
// one retain on its native font, which goes to the dead list when the Font's
// last holder drops it and is released in releaseFonts.
//
// Thread contract: that of engine (engine.h): one operation at a time, under
// the System's lock. Package-private: only core_text*.cpp and tests use it.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "orvo/internal/text/coretext/core_text_api.h"
#include "orvo/internal/text/coretext/layout_reach.h"
#include "orvo/internal/text/decoration/ink_bands.h"
#include "orvo/internal/text/decoration/line_decoration.h"
#include "orvo/internal/text/engine.h"
#include "orvo/internal/text/native_fonts.h"
#include "orvo/internal/text/shape_scratch.h"
#include "orvo/internal/text/unicode/segmenter.h"

namespace orvo::text::coretext {

// Core Text's weight trait (-0.8 .. 0.62) of a weight, interpolated in the
// table of the weights 100 to 900.
double weightTrait(int64_t weight);

// The style with only the fields that choose a native font, normalised.
Style fontKey(const Style& style);

class coreText final : public engine,
                       public shapingKeeper,
                       public fontForgetter,
                       public plainAdvancer,
                       decorationMetrics {
 public:
  static base::Result<std::unique_ptr<coreText>> make();
  // An engine over entry points already loaded (tests leave some out).
  static std::unique_ptr<coreText> makeWith(const ct::api& c);
  ~coreText() override;

  // engine
  std::vector<FontFamily> appFamilies() override;
  float baseline(float y) override;
  std::vector<Stroke> decorate(const decoRange& r) override;
  std::shared_ptr<const Font> font(const Style& style) override;
  bitmap glyph(const Font* font, uint32_t id, float scale, float subX, Shade shade,
               bool subpixel) override;
  bool join() override { return false; }
  placement positions(const Font* font, float scale, bool subpixel) override;
  base::Result<void> registerFont(std::span<const uint8_t> data,
                                  const std::string& family) override;
  void resetScratch() override { scratch_.resetScratch(); }
  std::span<shapedLine> shape(std::span<const char32_t> runes, const Style& style,
                              std::span<const Span> spans, float width, bool rtl,
                              bool noBreakWords) override;
  std::function<std::vector<FontFamily>()> systemFamilies() override;
  std::pair<scene::TextParams, bool> textParams() override { return {{}, false}; }
  shapingKeeper* asShapingKeeper() override { return this; }
  fontForgetter* asFontForgetter() override { return this; }
  plainAdvancer* asPlainAdvancer() override;

  // shapingKeeper
  void endFrame() override;
  void releaseShaping() override;
  // fontForgetter
  int fontCount() override;
  void forgetFonts() override;
  void releaseFonts() override;
  // plainAdvancer (core_text_plain.cpp): offered for a style whose primary
  // font maps every printable ASCII rune to a glyph of its own and whose
  // layout tables are proved to leave runs of them alone.
  bool plainAdvances(const Style& style, std::span<float, 95> out) override;

  // Package-private, for the engine's own files and tests.
  const ct::api& api() const { return c_; }
  ct::cfRef ctFont(const Style& style);
  std::shared_ptr<const Font> fontOf(ct::cfRef native);
  std::shared_ptr<const Font> runFont(ct::cfRef native, bool italic);
  // The outline of a glyph as straight segments in points, y up; empty when
  // the glyph has none.
  std::vector<outlineSegment> glyphOutline(const Font* font, uint32_t id);
  size_t primaryCount() const { return primary_.size(); }
  size_t keptCount() const { return typesetters_.size(); }
  uint64_t typesettersMade() const { return typesettersMade_; }
  bool smoothing() const { return smooth_; }
  // Lines the fast paths made and self-checks that agreed, over all fonts.
  std::pair<uint64_t, uint64_t> numberStats() const;
  std::pair<uint64_t, uint64_t> wrapStats() const;
  // Runes the re-wrapping path has measured to find where its lines end.
  uint64_t wrapMeasured() const { return wrapMeasured_; }
  // Proofs read from fonts' tables and shapings of the printable ASCII line
  // that plain advances took, over the engine's life.
  uint64_t plainProofs() const { return plainProofs_; }
  uint64_t plainShapings() const { return plainShapings_; }

 private:
  struct registeredFace {
    ct::cfRef desc = nullptr;  // retained for the life of the process
    double weight = 0;
    bool italic = false;
    bool mono = false;
  };
  using faceMap = std::map<std::string, std::vector<registeredFace>>;

  struct typesetterKey {
    ct::cfRef font = nullptr;
    bool rtl = false;
    std::string lang;
    float spacing = 0;
    bool noKern = false;
    uint64_t text = 0;
    bool operator==(const typesetterKey&) const = default;
  };
  struct typesetterKeyHash {
    size_t operator()(const typesetterKey& k) const;
  };
  // A run's glyph ids, positions, advances and string indices from its first
  // glyph on.
  struct runLists {
    const uint16_t* ids = nullptr;
    const ct::cgPoint* points = nullptr;
    const ct::cgSize* advances = nullptr;
    const ct::cfIndex* units = nullptr;
  };
  // The whole text set on one left-to-right line, kept for re-wrapping: its
  // one run's lists, read in place, and per rune the advance of the cluster
  // it starts (0 inside a cluster) and whether a cluster starts there.
  struct shapedWhole {
    std::shared_ptr<const Font> font;
    // The line (+1) whose run holds the lists; a list Core Text keeps none
    // of is copied into the own list of its kind.
    ct::cfRef line = nullptr;
    runLists glyphs;
    std::vector<uint16_t> ownIDs;
    std::vector<ct::cgPoint> ownPoints;
    std::vector<ct::cgSize> ownAdvances;
    std::vector<ct::cfIndex> ownUnits;
    // Per rune and one past: the first glyph of a cluster at or after it,
    // with kClusterStarts set when that cluster starts at the rune, so that
    // where a line may be cut is known without reading the glyph.
    static constexpr uint32_t kClusterStarts = uint32_t{1} << 31;
    std::vector<uint32_t> firstGlyph;
    std::vector<double> runeAdvances;
  };
  struct keptTypesetter {
    ct::cfRef typesetter = nullptr;
    ct::cfRef font = nullptr;
    uint64_t used = 0;
    std::vector<char32_t> text;
    bool rewrappable = false;  // a candidate for wrapping from its whole line
    std::unique_ptr<shapedWhole> whole;
    bool shaped = false;
  };
  struct attrsKey {
    ct::cfRef font = nullptr;
    bool rtl = false;
    std::string lang;
    auto operator<=>(const attrsKey&) const = default;
  };
  struct numberGlyph {
    std::shared_ptr<const Font> font;
    uint32_t id = 0;
    float advance = 0;
    bool known = false;
    bool usable = false;
  };
  struct numberPair {
    float advance = 0;
    bool known = false;
    bool usable = false;
  };
  struct numberFont {
    std::array<numberGlyph, 16> glyphs;
    std::array<numberPair, 256> pairs;
    uint64_t lines = 0;
    uint64_t checked = 0;
    bool disagreed = false;
  };
  struct wrapFont {
    float space = -1;
    bool spaceKnown = false;
    uint64_t lines = 0;
    uint64_t checked = 0;
    bool disagreed = false;
  };

  explicit coreText(ct::api c);

  // Strings (core_text_engine.cpp).
  ct::cfRef cfString(std::string_view text);
  std::string goString(ct::cfRef s);
  ct::cfRef number(double v);
  ct::cfRef dictionary(std::span<const ct::cfRef> keys, std::span<const ct::cfRef> values);
  bool fontSmoothing();

  // Fonts (core_text_fonts.cpp).
  ct::cfRef resolve(const Style& key);
  ct::cfRef systemFont(int64_t weight, bool italic, bool mono, double size);
  ct::cfRef named(const std::string& name, int64_t weight, bool italic, double size);
  ct::cfRef withFeatures(ct::cfRef font, const std::vector<feature>& features);
  const registeredFace* bestFace(const std::vector<registeredFace>& faces, const Style& style);
  ct::cfRef cascade(ct::cfRef font, const std::vector<std::string>& families, size_t after);
  ct::cfRef syntheticItalic(ct::cfRef font);
  void forgetPrimary();

  // Shaping (core_text_shape.cpp).
  std::span<shapedLine> shapeText(std::span<const char32_t> runes, const Style& style,
                                  std::span<const Span> spans, float width, bool rtl,
                                  bool noBreakWords);
  ct::cfRef newTypesetter(ct::cfRef font, std::span<const char32_t> runes, const Style& style,
                          std::span<const Span> spans, bool rtl, const std::string& lang);
  ct::cfRef styleSpans(ct::cfRef attributed, const Style& base, std::span<const Span> spans,
                       std::span<const char32_t> runes);
  ct::cfRef tabStyle(bool rtl, float interval);
  std::span<shapedLine> typesetLines(ct::cfRef typesetter, size_t count,
                                     const std::vector<bool>* breaks, const std::vector<int>& index,
                                     bool italic, float width);
  shapedLine line(ct::cfRef native, const std::vector<int>& index, size_t count, bool italic);
  // Widens each glyph's advance in left-to-right stretches to reach the next
  // glyph (kerning and tracking gaps); overlaps stay as they are. The pen
  // follows each glyph set within rounding of it, so that a long line's float
  // sum never shows as a gap.
  static void closeGaps(std::span<shapedRun> runs);
  // One glyph's step of that: the pen after it reaches a glyph set at `at`,
  // widening the glyph before (`previousAdvance`) across a gap, or following
  // a glyph set at the pen to rounding; an overlap leaves the pen. Also used
  // where kept paragraphs are wrapped glyph by glyph (core_text_wrap.cpp).
  static float closeGap(float at, float pen, float& previousAdvance) {
    if (at - pen > 0.001f) {
      previousAdvance += at - pen;
      return at;
    }
    return at - pen >= -0.001f ? at : pen;
  }
  void dropTypesetter(const typesetterKey& key);
  // A run's n glyphs: each list in place where Core Text hands out its own,
  // else copied into the list of its kind in own (the run scratch unless
  // given), valid while the run and that list are.
  runLists readRun(ct::cfRef run, size_t n, shapedWhole* own = nullptr);
  std::span<Glyph> glyphStorage(size_t n);

  // Fast paths (core_text_numbers.cpp, core_text_wrap.cpp).
  std::span<shapedLine> shapeNumber(std::span<const char32_t> runes, const Style& style,
                                    std::span<const Span> spans, float width, bool rtl);
  numberGlyph& measureGlyph(numberFont& nf, int symbol, const Style& style);
  numberPair& measurePair(numberFont& nf, int a, int b, const Style& style);
  std::span<shapedLine> wrapKept(keptTypesetter& kept, std::span<const char32_t> runes,
                                 const Style& style, float width);
  std::unique_ptr<shapedWhole> shapeWhole(ct::cfRef typesetter, std::span<const char32_t> runes,
                                          bool italic);

  // Plain advances (core_text_plain.cpp).
  std::optional<std::array<float, 95>> measurePlain(const Style& style);
  bool plainLayout(ct::cfRef font, const std::string& settings, const glyphSet& set);

  // decorationMetrics (core_text_decorate.cpp).
  decoPlace underline(const Font& font) override;
  decoPlace strikethrough(const Font& font) override;
  inkExtent inkInBand(const Font& font, uint32_t glyph, float lo, float hi) override;

  ct::api c_;
  shapeScratch scratch_;
  nativeFonts nativeFonts_;
  ct::cfRef styles_[2] = {};
  ct::cfRef srgb_ = nullptr;
  bool smooth_ = true;
  inkBands bands_;
  std::map<std::pair<bool, float>, ct::cfRef> tabStyles_;
  std::unordered_map<Style, ct::cfRef, StyleHash> primary_;
  std::unordered_map<uintptr_t, std::vector<std::shared_ptr<const Font>>> fonts_;
  std::unordered_map<ct::cfRef, std::shared_ptr<const Font>> native_;
  std::unordered_map<const Font*, std::shared_ptr<const Font>> oblique_;
  ct::cfRef italic_ = nullptr;
  std::map<attrsKey, ct::cfRef> attrs_;
  std::unordered_map<typesetterKey, keptTypesetter, typesetterKeyHash> typesetters_;
  // The whole line of the last typesetter dropped, its lists kept for the next
  // one: a paragraph's lists are megabytes, which the allocator would hand
  // back to the system and fault in again page by page.
  std::unique_ptr<shapedWhole> spareWhole_;
  uint64_t textSeed_ = 0;
  std::map<std::pair<ct::cfRef, bool>, numberFont> numbers_;
  std::map<ct::cfRef, wrapFont> wrapFonts_;
  uint64_t frame_ = 0;
  uint64_t typesettersMade_ = 0;
  uint64_t wrapMeasured_ = 0;
  segmenter seg_;
  std::vector<bool> breaks_;
  std::vector<char16_t> u16_;
  std::vector<int> index_;
  std::vector<int> at_;
  std::vector<ct::cfRef> keys_;
  std::vector<ct::cfRef> values_;
  std::vector<uint16_t> runIDs_;
  std::vector<ct::cgPoint> runPoints_;
  std::vector<ct::cgSize> runAdvances_;
  std::vector<ct::cfIndex> runIndices_;
  std::vector<shapedLine> lineList_;  // lines of the shape call under way
  std::vector<shapedRun> runList_;    // runs of the line under way
  // The plain advances of printable ASCII per style (none where shaping may
  // not give them), and per primary font and feature settings whether its
  // tables leave such runs alone: both follow what primary_ holds and are
  // dropped with it.
  std::unordered_map<Style, std::optional<std::array<float, 95>>, StyleHash> plainStyles_;
  std::map<std::pair<ct::cfRef, std::string>, bool> plainFonts_;
  uint64_t plainProofs_ = 0;
  uint64_t plainShapings_ = 0;
  faceMap registered_;
  faceMap gaveFaces_;
  faceMap ownFaces_;
  std::vector<std::string> names_;
};

}  // namespace orvo::text::coretext
