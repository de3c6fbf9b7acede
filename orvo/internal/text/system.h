#pragma once

// The System is the process's one text system: it owns the text engine, the
// caches of fonts, layouts and measured marks, the two glyph atlases it shares
// with the renderer, a frame counter and a generation counter. The UI toolkit
// asks it for layouts, tells it the platform's settings, ends every painted
// frame with EndFrame, and watches Generation to know when text it holds must
// be laid out again.
//
//   System& text = System::Shared();
//   std::shared_ptr<const Layout> l = text.LayoutFrom(last.get(), params);
//   ...
//   text.EndFrame();
//
// Layouts are cached under their Params in one budgeted cache for all
// windows: asking again with equal Params gives the very same Layout, and a
// text without soft line breaks whose width changes is re-aligned, not shaped
// again. A Layout handed out stays valid after it leaves the cache.
//
// Thread contract: thread-safe. One mutex guards everything and is held while
// the engine runs (FontFamilies releases it while the platform lists fonts).

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/function_ref.h"
#include "orvo/internal/scene/forward.h"
#include "orvo/internal/text/font.h"
#include "orvo/internal/text/layout.h"
#include "orvo/internal/text/params.h"
#include "orvo/internal/text/values.h"

namespace orvo::text {

namespace detail {
struct SystemData;
}

// Line metrics of a style.
struct LineMetrics {
  float Ascent = 0;
  float Descent = 0;
  float LineHeight = 0;
  bool operator==(const LineMetrics&) const = default;
};

// What a Mask render callback draws: W x H coverage bytes, W a row.
struct MaskPixels {
  int W = 0;
  int H = 0;
  std::vector<uint8_t> Pix;
};

class System {
 public:
  // The process's System, made on the first call.
  static System& Shared();
  ~System();

  // Platform settings. Each change that reaches the engine (or, for the
  // language, any change) grows Generation and drops what it invalidates.
  // The desktop's font-rendering settings as platform texts (empty where the
  // platform has none).
  void SetFontRendering(const std::string& antialias, const std::string& hinting,
                        const std::string& subpixels);
  void SetUIFamily(const std::string& family);
  void SetLanguage(const std::string& tag);
  // The default language, "" until set.
  std::string Language();

  // Until called, Justify, Pretty and TabSize of Params have no effect.
  void UseJustify();
  void UsePretty();
  void UseTabSize();

  // Adds an application font; the engine's error comes back unchanged.
  [[nodiscard]] base::Result<void> RegisterFont(std::span<const uint8_t> data,
                                                const std::string& family);
  // Registered families first, then the system's not already listed.
  std::vector<FontFamily> FontFamilies();
  // Makes the engine and the default font ahead of use (from any thread).
  void Preload();

  // Ends a painted frame: ages and trims the caches.
  void EndFrame();
  // Asks the engine to drop kept shaping state (a window went idle).
  void ReleaseShaping();

  // LayoutFrom with no earlier layout.
  std::shared_ptr<const text::Layout> Layout(const Params& p);
  // The cached layout for p. earlier (may be null) is the last layout the
  // caller had for the same element; when only the width changed and its
  // lines need not wrap differently, it is re-aligned instead of shaped.
  std::shared_ptr<const text::Layout> LayoutFrom(const text::Layout* earlier, const Params& p);
  // A fresh layout that bypasses the cache.
  std::shared_ptr<const text::Layout> Shape(const Params& p);
  // The Width of Shape(p), the same float. A request of one line (no line
  // feed, no wrap width, no soft hyphen, no span padding) is shaped and its
  // advances added up without making a Layout (nor counting one in
  // LayoutsMade): the natural width of many short texts each measured once,
  // such as the cells of a long table.
  float NaturalWidth(const Params& p);
  // NaturalWidth of text in one run of style base with span's fields
  // applied (span.End is ignored), without a Params made: the width of one
  // styled span, such as a table cell's, measured on its own. Printable
  // ASCII, and any such request NaturalWidth gets, is added up from the
  // engine's plain advances where it gives them (plainAdvancer): the same
  // float, without shaping.
  float RunWidth(const Style& base, const Span& span, std::string_view text);

  uint64_t LayoutsMade();
  uint64_t Generation();
  LineMetrics Metrics(const Style& style);

  // Glyph images in the shared atlases. A glyph is rasterised once per font,
  // scale, subpixel step, shade and per-channel flag and kept while frames use
  // it; pen x (device pixels) picks the step. The image's Left already holds
  // any whole pixel the placement carried. A glyph without ink, one too large,
  // a null font, or one refused for lack of room this paint gives an image
  // with OK false, drawn as nothing.
  GlyphImage Glyph(const Font* font, uint32_t id, float scale, float x, Shade shade, bool subpixel);
  // Grows whenever a glyph image given out before may have moved in its
  // atlas or gone (MakeRoom, a change of rendering or fonts that drops the
  // glyph caches, a change of per-channel coverage): a caller that keeps
  // images may reuse them while it reads the same value.
  uint64_t GlyphEpoch();
  // The glyph's outline stroked with width device pixels (in steps of 1/16
  // up to 128), for outlined text; a one-byte mask in the mask atlas.
  GlyphImage StrokeGlyph(const Font* font, uint32_t id, float scale, float x, Shade shade,
                         bool subpixel, float width);
  // The glyph's coverage blurred with radius blur device pixels (in steps of
  // 1/16 up to 64; 0 is a shadow too, unblurred), for text shadows; a
  // one-byte mask in the mask atlas.
  GlyphImage ShadowGlyph(const Font* font, uint32_t id, float scale, float x, Shade shade,
                         bool subpixel, float blur);
  // Whether the engine wants overlapping neighbours drawn as one joined
  // image (GlyphRun) rather than one by one.
  bool JoinsGlyphs();
  // Whether two images drawn with their top-left pixels at (ax, ay) and
  // (bx, by) have an inked device pixel in common. Coloured images never
  // share, nor do a per-channel and a plain one.
  bool Shares(const GlyphImage& a, float ax, float ay, const GlyphImage& b, float bx, float by);
  // One image of a run of glyphs of one font at pen xs (device pixels), their
  // coverages added and clamped, drawn at floor(xs[0]) + Left and the
  // baseline + Top. The glyphs must not be coloured and must share one
  // per-channel flag. A run that moves by whole pixels keeps its image. No
  // ids, ids and xs of different counts, a result wider than 4096 or taller
  // than 2048 pixels, or one refused for lack of room this paint give an
  // image with OK false.
  GlyphImage GlyphRun(const Font* font, std::span<const uint32_t> ids, std::span<const float> xs,
                      float scale, Shade shade, bool subpixel);
  // The device x at which a glyph drawn at pen x lands: floor(x), plus the
  // carry, plus its subpixel step; x unchanged without a font.
  float Origin(const Font* font, float scale, float x, bool subpixel);
  // A baseline y (device pixels) snapped as the engine snaps it.
  float Baseline(float y);
  // The engine's coverage-correction parameters; also whether it allows
  // per-channel coverage, which Glyph honours from then on.
  scene::TextParams TextParams();

  // The strokes (device pixels) of an underline or a strikethrough under the
  // glyphs [start, end) of one line of l, drawn with the layout's top left at
  // (x, y) points and scale device pixels a point. The range is clamped to
  // the line; the font is that of the style at the range's start. A null
  // layout, a line out of range, an empty range, an engine that draws no
  // decorations or a style without a font give no strokes.
  std::vector<Stroke> Decorate(const text::Layout* l, int line, int start, int end, float x,
                               float y, float scale, Decoration kind, LineStyle style);

  // The frame protocol of the atlases: BeginFrame before painting; when Full
  // after a paint, MakeRoom and paint again (at most twice); EndFrame after
  // the present.
  void BeginFrame();
  // True when an atlas refused a request since BeginFrame or MakeRoom.
  bool Full();
  // Makes the full atlases roomier: keeps what this frame used, grows and
  // repacks, or resets an atlas as the last resort; the caller then paints
  // the whole frame again.
  void MakeRoom();

  // A caller-rendered coverage mask (a path or an icon) in the mask atlas,
  // under a key the caller derives from what it draws. render runs only on a
  // miss, under the System lock; a mask of zero size or with too few bytes is
  // not kept. A mask used once takes transient room for one frame; asked for
  // again within 8 frames, it moves to permanent room.
  GlyphImage Mask(uint64_t key, base::FunctionRef<MaskPixels()> render);
  // Lets the next room-making drop the permanent masks of these keys that
  // were used in this frame; other keys are ignored.
  void Unkeep(std::span<const uint64_t> keys);
  // Transient mask placements and hits so far.
  uint64_t TransientUses();

  // The coverage atlas (1 byte a pixel) and the colour atlas (premultiplied
  // RGBA) shared with the renderer.
  std::shared_ptr<scene::Atlas> MaskAtlas;
  std::shared_ptr<scene::Atlas> ColorAtlas;

 private:
  friend struct detail::SystemData;
  explicit System(std::unique_ptr<detail::SystemData> d);

  std::unique_ptr<detail::SystemData> d_;
};

}  // namespace orvo::text
