#pragma once

// The inside of a System, shared by the files of the text package that run
// under its lock: settings, the font, layout and mark caches, the frame and
// generation counters, and the scratch arrays that every layout reuses. Not
// for use outside orvo::text.
//
// Thread contract: every field is guarded by mu, and every method expects mu
// held; joins and glyphEpoch, which are atomic, are also read without it.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "orvo/internal/scene/atlas.h"
#include "orvo/internal/text/engine.h"
#include "orvo/internal/text/glyph_cache.h"
#include "orvo/internal/text/system.h"
#include "orvo/internal/text/unicode/segmenter.h"

namespace orvo::text {

class hyphens;

namespace detail {

// A request with a NaN float field equals no request, itself included.
bool hasNaN(const Params& p);

// A layout cache entry, linked oldest to newest.
struct cached {
  std::shared_ptr<const Layout> layout;
  uint64_t used = 0;  // the frame of its last use
  int64_t bytes = 0;  // its byte estimate
  cached* prev = nullptr;
  cached* next = nullptr;
};

// Keys of the layout map point at the Params of the entry's own layout.
struct ParamsPtrHash {
  size_t operator()(const Params* p) const { return ParamsHash()(*p); }
};
struct ParamsPtrEqual {
  bool operator()(const Params* a, const Params* b) const { return *a == *b; }
};

// Measured widths: a space of a style (for tab stops) or an ellipsis mark.
struct markKey {
  Style style;
  std::string mark;
  bool rtl = false;
  bool space = false;
  bool operator==(const markKey&) const = default;
};
struct markKeyHash {
  size_t operator()(const markKey& k) const;
};

using justifyRoutine = std::pair<bool, float> (*)(Line& line, std::span<const char32_t> runes,
                                                  float width);
using prettyRoutine = std::vector<shapedLine> (*)(SystemData& d, std::span<const char32_t> runes,
                                                  const Params& p, std::span<const Span> spans,
                                                  float width, float indent, bool rtl,
                                                  const hyphens* h, std::vector<shapedLine> lines);
using tabsRoutine = float (*)(SystemData& d, const Style& style);

struct SystemData {
  static constexpr int64_t kBudget = 64 << 20;  // bytes of all cached layouts
  static constexpr int64_t kLarge = 8 << 20;    // a layout above this is admitted beside idle ones
  static constexpr int64_t kUncached = 32 << 20;  // a layout above this is never cached
  static constexpr size_t kMaxEntries = 4096;
  static constexpr uint64_t kRecentFrames = 8;  // an entry used this recently is not idle
  static constexpr uint64_t kIdleFrames = 240;  // an entry idle longer leaves at EndFrame
  static constexpr size_t kMaxFonts = 1024;
  static constexpr size_t kMaxMarks = 256;
  static constexpr size_t kMaxPlainStyles = 256;
  static constexpr int kMaxNativeFonts = 512;

  std::mutex mu;
  std::unique_ptr<text::engine> eng;
  // The engine's join(), once it is made (-1 before): painting asks it for
  // every text, and an engine joins its runs or not for its whole life, so
  // the answer is read without taking mu.
  std::atomic<int8_t> joins{-1};
  std::function<std::unique_ptr<text::engine>()> makeEngine;
  std::string uiFamily;
  std::optional<std::array<std::string, 3>> rendering;
  std::vector<FontFamily> families;
  bool listed = false;
  uint64_t familiesGen = 0;
  std::string lang;
  std::unordered_map<Style, std::shared_ptr<const Font>, StyleHash> fonts;
  std::unordered_map<const Params*, std::unique_ptr<cached>, ParamsPtrHash, ParamsPtrEqual> layouts;
  cached* oldest = nullptr;
  cached* newest = nullptr;
  int64_t layoutBytes = 0;
  uint64_t frame = 0;
  uint64_t made = 0;
  // Spans the paragraphs of layouts looked at to cut their own, and those
  // decoded for the decorations of their lines.
  uint64_t spansRead = 0;
  uint64_t gen = 0;
  std::unordered_map<uint64_t, uint64_t> recent;  // mask key -> frame of its last transient use
  std::vector<int64_t> starts;
  std::vector<float> advances;
  std::vector<char32_t> ellipsized;
  segmenter seg;  // grapheme clusters for the ellipsis
  std::unordered_map<markKey, float, markKeyHash> marks;
  // The engine's advances of printable ASCII per style (plainAdvancer), none
  // where it has none: dropped with the marks, whatever changes fonts.
  std::unordered_map<Style, std::optional<std::array<float, 95>>, StyleHash> plains;
  // The glyph cache (glyph_cache.cpp).
  static constexpr int kMaxBitmapSide = 2048;
  std::unordered_map<glyphKey, atlasEntry, glyphKeyHash> glyphs;  // negative entries included
  std::unordered_map<placeKey, placement, placeKeyHash> places;
  std::array<bool, 2> full{};     // 0 the mask atlas, 1 the colour atlas: a request was refused
  std::array<int64_t, 2> want{};  // padded area of the refused requests
  std::array<std::pair<int, int>, 2> wantSize{};         // largest padded width and height refused
  int failed = 0;                                        // refused allocations, never reset
  std::unordered_set<glyphKey, glyphKeyHash> outGlyphs;  // refused since BeginFrame or MakeRoom
  std::unordered_map<runKey, atlasEntry, runKeyHash> runs;  // joined-run images
  std::unordered_set<runKey, runKeyHash> outRuns;           // refused since BeginFrame or MakeRoom
  std::unordered_map<uint64_t, atlasEntry> masks;           // permanent mask slots
  std::unordered_map<uint64_t, GlyphImage> transient;       // this frame's transient mask slots
  std::unordered_set<uint64_t> outMasks;                    // refused since BeginFrame or MakeRoom
  uint64_t transientUses = 0;  // transient mask placements and hits, never reset
  bool subpixel = false;       // the engine allows per-channel coverage
  // System::GlyphEpoch: changed under mu, read without it, as painting
  // reads it for every text it replays.
  std::atomic<uint64_t> glyphEpoch{0};
  int rooms = 0;            // MakeRoom calls this frame
  System* owner = nullptr;  // for its atlases; the System owns this data
  justifyRoutine justify = nullptr;
  prettyRoutine pretty = nullptr;
  tabsRoutine tabs = nullptr;

  // The engine, made on first call.
  text::engine& engine();
  // The font of a style, cached under its font key; null when the engine has none.
  std::shared_ptr<const Font> font(const Style& style);
  LineMetrics metricsOf(const Font* font, const Style& style);
  // Stores a measured mark width, emptying the map first when it is full.
  void storeMark(markKey key, float width);
  // The advances of printable ASCII in style, asked of the engine once per
  // style; null when it cannot give them. Valid until plains changes.
  const std::array<float, 95>* plainAdvances(const Style& style);

  void clearLayouts();
  void removeLayout(cached* c);
  void useLayout(cached* c);
  // Drops the glyph, placement and run caches of the glyph cache.
  void dropGlyphCaches();
  // The cached layout for p (earlier may be null); the body of LayoutFrom.
  std::shared_ptr<const Layout> layoutFrom(const Layout* earlier, const Params& p);
  void endFrame();

  // A glyph image from the cache, rasterised on a miss: stroked with a stroke
  // code, else blurred with a shadow code, else plain.
  GlyphImage glyph(const Font* font, uint32_t id, Shade shade, bool subpixel, uint16_t stroke,
                   uint16_t shadow, float scale, float x);
  placed place(const Font* font, bool subpixel, float scale, float x);
  GlyphImage rasterize(const Font* font, uint32_t id, float scale, float subX, Shade shade,
                       bool subpixel);
  // The plain glyph's outline stroked with width (device pixels), or its
  // coverage blurred with blur, in the mask atlas.
  GlyphImage rasterizeStroke(const Font* font, uint32_t id, float scale, float subX, Shade shade,
                             float width);
  GlyphImage rasterizeShadow(const Font* font, uint32_t id, float scale, float subX, Shade shade,
                             float blur);
  // Places a coverage mask from a filter in the mask atlas.
  GlyphImage placeFiltered(const bitmap& mask);
  // The images of a run added into one bitmap, each at its pen x relative to
  // floor(first x); coverages add and saturate at 255.
  bitmap addGlyphs(std::span<const GlyphImage> images, std::span<const float> xs, float origin);
  // A permanent slot of w x h in the colour or the mask atlas; on refusal the
  // atlas is marked full with the room it wanted.
  scene::Atlas::Slot alloc(bool color, int w, int h);
  // Marks an atlas full with the padded room a refused w x h request wanted.
  void refuse(bool color, int w, int h);
  // Keeps what this frame used in one atlas, grows it to at least twice the
  // room wanted (and to minW x minH) and repacks; resets it when that fails.
  void makeRoom(bool color, int64_t wanted, int minW, int minH, bool grow);
  // Clears the refusal bookkeeping of a paint.
  void clearRefusals();

  static std::unique_ptr<System> newSystem(std::function<std::unique_ptr<text::engine>()> make);
  static SystemData& of(System& s) { return *s.d_; }
};

// A System over the given engine maker (newEngine for the process's own).
inline std::unique_ptr<System> newSystem(
    std::function<std::unique_ptr<engine>()> makeEngine = newEngine) {
  return SystemData::newSystem(std::move(makeEngine));
}

// The inside of a System.
inline SystemData& dataOf(System& s) { return SystemData::of(s); }

}  // namespace detail
}  // namespace orvo::text
