#pragma once

// The paint pass turns the laid-out, committed element tree into the
// window's display list. `paint` resets the scene and walks the tree with a
// Painter, which carries the clip, transform and opacity down the tree and
// hands each element's decoration (shadows, background, border, clip,
// children, draw callbacks) to the scene as ops in device pixels.
//
//   n->Draw([](ui::Painter& p, ui::Rect r) { p.Fill(r, red, 4); });
//
// Every op reaches the scene through add(), which folds the painter's
// transform into it. Thread contract: UI thread only, inside a frame or a
// draw callback; a Painter is never shared.

#include <array>
#include <functional>
#include <limits>
#include <span>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "orvo/internal/scene/geometry.h"
#include "orvo/internal/scene/scene.h"
#include "orvo/internal/scene/transform.h"
#include "orvo/internal/text/values.h"
#include "orvo/ui/paint/glyph_batch.h"
#include "orvo/ui/paint/material.h"
#include "orvo/ui/paint/opaque_box.h"
#include "orvo/ui/paint/transform.h"
#include "orvo/ui/scroll/scrollbar.h"
#include "orvo/ui/style/color.h"
#include "orvo/ui/style/gradient.h"
#include "orvo/ui/style/paint_stages.h"
#include "orvo/ui/textbuf/span.h"

namespace orvo::text {
struct Font;
struct Glyph;
struct Layout;
struct Line;
}  // namespace orvo::text

namespace orvo::ui {

class engine;
struct Preferences;
struct Theme;
struct glyphReplay;
struct textStyle;
class Painter;
class TextLayout;
struct node;
using Rect = scene::Rect;

// The coverage variant for text of colour c: 0 darkest to 3 lightest.
uint8_t shadeOf(Color c);
// 8-bit alpha of a glyph colour under the painter's opacity, rounded.
uint8_t glyphAlpha(uint8_t a, float opacity);

class SVG;
class Bitmap;
struct ImageOptions;
class Path;
struct pathScratch;
struct flatPath;

class Painter {
 public:
  Painter(engine* rt, scene::Scene& s, float scale) : rt(rt), s(&s), scale(scale) {}

  engine* rt = nullptr;
  scene::Scene* s = nullptr;
  float scale = 1;
  float opacity = 1;
  scene::Rect clip;            // window points, axis-aligned
  scene::Affine transform;     // layout space to window points
  node* inlineText = nullptr;  // the text element whose text is painted
  bool opaque = false;         // on an opaque backdrop
  std::vector<opaqueBox> under;
  std::vector<scene::Rect> holes;
  bool cull = false;
  // The text being painted has transformed inline children: no culling,
  // batching or per-channel coverage, and glyphs carry their transforms.
  bool inlineMoved = false;
  // What Theme() answers instead of the engine's theme (a canvas painted
  // for another window); borrowed, outliving the painter.
  const ui::Theme* theme = nullptr;
  // A draw callback runs under recording (paint_parts.h), and it asked for
  // a frame.
  bool drawing = false;
  bool asked = false;
  // The element whose Draw or DrawOver callback runs, for its own styling.
  node* drawnFor = nullptr;
  // The lifted element being painted above its layer; other lifted
  // elements are skipped where they stand.
  node* lifting = nullptr;

  // --- The pass ---
  // Paints e and its subtree.
  void element(node& e);
  // Paints one child unless culling skips it by its ink.
  void child(node& c);
  // Runs e's Draw callback (DrawOver when after) with box, recording it
  // as a paint part when it asks for a frame.
  void draw(node& e, bool after, const Rect& box);
  // Appends a finished op, folding the painter's transform into it.
  void add(scene::Op op);
  // A box in points snapped to device pixels: both edges rounded.
  scene::Rect snap(float x, float y, float w, float h) const;
  scene::Rect snap(const scene::Rect& r) const { return snap(r.X, r.Y, r.W, r.H); }
  // Whether r (current coordinates), grown by margin, meets the clip.
  bool visible(const scene::Rect& r, float margin) const;
  // Whether the rectangle (window points) lies on an opaque backdrop.
  bool covered(const scene::Rect& r) const;
  // Whether a descendant of the inline element being painted has a
  // transform (set or 3D) or a percent translation.
  bool inlineTransforms() const;
  // The transform of the inline descendant owning text position at,
  // relative to the inline element; unset (identity) without an inline
  // element, all zeros when the inline element's world has no inverse.
  scene::Affine inlineTransform(int64_t at) const;
  // Whether any text fragment of n's inline descendants, through their
  // world transforms, overlaps the clip with positive area.
  bool inlineVisible(const node& n) const;
  // Appends a push-clip op and narrows the clip.
  void pushClip(const scene::Rect& r, const scene::Radii& radii);

  // --- Box decoration, box in points ---
  void fill(const scene::Rect& box, float border, const scene::Radii& radii, Color color,
            Color borderColor);
  void background(const node& e, bool withBorder, const scene::Rect& box);
  void border(const node& e, const scene::Rect& box);
  void shadow(const scene::Rect& box, const scene::Radii& radii, float dx, float dy, float blur,
              float spread, Color color);
  void insetShadow(const scene::Rect& box, const scene::Radii& radii,
                   const std::array<float, 4>& borders, float dx, float dy, float blur,
                   float spread, Color color);
  void gradient(scene::Op& op, const LinearGradient& g);
  void conic(scene::Op& op, const std::vector<GradientStop>& stops, bool oklab, Point centre,
             float angle);
  void radial(scene::Op& op, const std::vector<GradientStop>& stops, bool oklab, Point centre,
              float radius);
  std::array<int32_t, 2> stops(const std::vector<GradientStop>& list);

  // --- Outlines (paint_outline.cpp); boxes in points ---
  // A ring of width around box, offset points outside it.
  void ring(const Rect& box, float offset, float width, const scene::Radii& radii, Color c);
  // The element's focus ring: its own offset and colour when given.
  void focusRingOf(const node& e, const Rect& box, const scene::Radii& radii);
  // The focus ring of a focused inline child, one per line fragment
  // (inline_text.cpp).
  void paintInline(node& e);
  // The lines between e's children that Dividers asked for.
  void dividers(const node& e);
  // One divider across the main axis (horizontal: a vertical bar) at `at`
  // from `from` to `to` on the cross axis.
  void divider(bool horizontal, float at, float from, float to, float width, Color c);
  // Outlines of the margin, content and border boxes of e's subtree.
  void debug(node& e);

  // --- Scroll bars (scrollbar.cpp) ---
  // An element's bars, shown while hovered, dragged or kept.
  void scrollbars(node& e);
  // Draws a bar of a draw callback (nothing unless its content scrolls).
  void Scrollbar(const ui::Scrollbar& bar, const ScrollbarState& bs);
  void scrollThumbFill(bool horizontal, bool active, const scene::Rect& r, Color c);

  // --- Wide colour (paint_wide.cpp) ---
  // The 1-based index of the scene's wide-colour record for an op's fill,
  // second and border colours; 0 when none of them is wide (or visible), and
  // when the scene's records are full (the op then shows its 8-bit colours).
  uint16_t wide(Color colour, Color colour2, Color border);
  // The same for a glyph's colour.
  uint16_t glyphWide(Color colour);

  // --- Icons (paint_icon.cpp); boxes in points ---
  // The document as a mask tinted with colour, in the box.
  void Icon(const SVG& svg, float x, float y, float w, float h, Color colour);
  // The same, rotated by deg degrees about the box's centre.
  void drawIcon(const SVG& svg, const Rect& box, float deg, Color colour);
  // An icon element's document in its content box, in its text colour
  // (grey when the element is grayscale).
  void iconContent(const node& e);

  // --- Pictures (paint_svg.cpp); boxes in points ---
  // The document in full colour placed in box by fit (kFitContain ...) at
  // the object position (objX, objY: the public fractions minus 0.5), cut
  // to the box unless stretched, with rounded corners; colour is its
  // current colour. gray draws it desaturated.
  void drawSVG(const SVG& svg, uint8_t fit, bool gray, const Rect& box, float objX, float objY,
               const scene::Radii& radii, Color colour);

  // --- Bitmaps (paint_image.cpp); boxes in points ---
  // An image element's content: its document or bitmap in its content box.
  void image(const node& e);
  // The bitmap placed in box by fit at the object position (posX, posY:
  // offsets added to 0.5), cut to the box, with rounded corners; sampled
  // from a halved level when drawn at less than half its size.
  void drawBitmap(const Bitmap& b, uint8_t fit, bool gray, const Rect& box, float posX, float posY,
                  const scene::Radii& radii);
  // A bitmap or a document fitted into r (current coordinates), centred;
  // nothing for none or an empty picture.
  void Image(const Bitmap& b, const Rect& r, uint8_t fit);
  void Image(const SVG& svg, const Rect& r, uint8_t fit);
  // The part src (bitmap pixels; the whole bitmap when empty) drawn into
  // dst (current coordinates), mirrored or tinted by options. Snapped to
  // device pixels only when the painter has no transform.
  void ImageRegion(const Bitmap& b, Rect src, const Rect& dst, const ImageOptions& options);

  // --- Clips and masks (mask.cpp, masklayers.cpp) ---
  // Pushes e's self clip (inset, gradient mask or mask layers); the caller
  // pops it when e is done.
  void clipSelf(node& e);
  // Runs f clipped to the path (filled by its fill rule).
  void ClipPath(const Path& path, const std::function<void()>& f);
  // Pushes the clip of the flattened path, its points first moved to the
  // quarter-pixel grid; nothing shows through a path without points.
  void pushPathClip(flatPath& paths);
  // Pushes the mask-layer clip of e for its self clip r (points) with
  // corner radius.
  void pushMaskLayers(node& e, const Rect& r, float radius);
  // Pushes a clip that shows nothing.
  void emptyClip();

  // --- Shader effects (material.cpp); rects in current coordinates ---
  // The colour as floats (each 8-bit channel / 255) and as wide floats
  // (extension / 8192, alpha / 255), recording a wide-colour record for the
  // latter; both are the same for a colour without extension or alpha.
  std::array<scene::Float4, 2> EffectColor(Color c);
  // Appends an op drawing the effect over r with radii (points) and a
  // backdrop blur of blur pixels; nothing without an effect or for an
  // empty r.
  void Effect(const std::shared_ptr<scene::Effect>& e, const Rect& r, const scene::Radii& radii,
              float blur, const EffectParams& params);
  // Where the backdrop of an effect over r with that blur comes from;
  // offset (pixels) moves the effect's local origin.
  ui::EffectBackdrop EffectBackdrop(const Rect& r, float blur, Point offset);
  // n zeroed words of the scene's storage, valid until the scene is reset
  // (the next frame). A negative n stops the program.
  std::span<uint32_t> EffectWords(int n);
  // Appends an op drawing the shader effect over r with corner radius
  // (points); nothing without an effect or for an empty r.
  void ShaderEffect(const std::shared_ptr<scene::Effect>& e, const Rect& r, float radius,
                    const ShaderInput& in);
  // Runs f and fills the monochrome glyphs it draws with the shader instead
  // of their colour, r being the effect's rectangle; colour glyphs (emoji)
  // and everything else f draws stay as drawn. Nothing without an effect or
  // a function.
  void ShaderFill(const std::shared_ptr<scene::Effect>& e, const Rect& r, const ShaderInput& in,
                  const std::function<void()>& f);

  // --- Paths (path_paint.cpp); paths in current coordinates ---
  void FillPath(const Path& path, Color colour);
  void FillPathGradient(const Path& path, const LinearGradient& g);
  void FillPathConicGradient(const Path& path, const ConicGradient& g);
  // Strokes width points wide; nothing for a width of 0 or less.
  void StrokePath(const Path& path, float width, Color colour);
  void StrokePathGradient(const Path& path, float width, const LinearGradient& g);
  void StrokePathConicGradient(const Path& path, float width, const ConicGradient& g);
  // An open polyline with round caps and joins, overlaps not blended twice.
  void StrokePolyline(std::span<const Point> points, float width, Color colour);
  // Draws the engine's flattened path: a fill for w <= 0, else a stroke w
  // pixels wide, with a gradient paint when lg or cg is given.
  void drawPathPaint(const LinearGradient* lg, const ConicGradient* cg, float w, Color colour);
  // Appends the glyph of the mask under key (rasterising it on a miss);
  // false when the atlas has no room.
  bool pathMask(uint64_t key, int w, int h, bool full, float hw, float x0, float y0,
                const scene::Glyph& tmpl);
  // The mask cut into tiles; false when the path cannot be tiled.
  bool pathTiles(uint64_t key, int w, int h, float hw, float bx, float by,
                 const scene::Glyph& tmpl);

  // --- Text; (x, y) is the layout's origin in points ---
  // spans (may be null) colours, outlines and shadows glyphs run by run.
  void textLayout(const text::Layout& l, const spanPaint* spans, float x, float y, Color colour,
                  const textStyle& style);
  void textBackgrounds(const text::Layout& l, const spanPaint* spans, float x, float y,
                       const textStyle& style);
  void textForeground(const text::Layout& l, const spanPaint* spans, float x, float y, Color colour,
                      const textStyle& style);
  void decorationRun(const text::Layout& l, int line, int start, int end, float x, float y,
                     Color colour, const textStyle& style);
  void dots(float x0, float x1, float bottom, float thickness, Color colour);
  // Outlined text under the glyph fill, and shadows under both
  // (paint_text_stages.cpp).
  void textStrokes(const text::Layout& l, const spanPaint* spans, float x, float y, Color colour,
                   const textStyle& style);
  void textShadows(const text::Layout& l, const spanPaint* spans, float x, float y, Color colour,
                   const textStyle& style);
  // Calls fn for every inline object of l whose box is visible.
  void textObjects(const text::Layout& l, const std::function<void(Painter&, int, Rect)>& fn,
                   float x, float y);
  // Appends a glyph to the batch, or flushes the batch and starts a new one
  // when the glyph cannot join it.
  void batchAdd(glyphBatch& b, const text::Font* font, uint32_t id, float pen, text::Shade shade,
                const text::GlyphImage& img, const scene::Glyph& g);
  // Appends the batch to the scene (one joined image when the text system
  // makes one) at the line's pixel baseline, and empties it.
  void batchFlush(glyphBatch& b, float baseline);
  // A kept layout (text_layout.h) with its top left at (x, y); nothing for
  // none.
  void TextLayout(const ui::TextLayout* l, float x, float y, Color colour);
  // The first line of l with a colour per glyph, asked with its cluster; y
  // is the baseline in points.
  void TextLine(const text::Layout* l, float x, float y,
                const std::function<Color(int64_t)>& colourOf);

  // --- Drawing calls for draw callbacks; rects in current coordinates ---
  void Fill(const Rect& r, Color color, float radius);
  void FillRadii(const Rect& r, const scene::Radii& radii, Color color);
  void FillGradient(const Rect& r, const LinearGradient& g, float radius);
  void FillConicGradient(const Rect& r, const ConicGradient& g, float radius);
  void FillRadialGradient(const Rect& r, const RadialGradient& g, float radius);
  void Stroke(const Rect& r, Color color, float radius, float width);
  void StrokeDashed(const Rect& r, Color color, float radius, float width);
  void Shadow(const Rect& r, float radius, float dx, float dy, float blur, float spread,
              Color color);
  // An axis-aligned bar; equal spans count as horizontal.
  void Line(float x1, float y1, float x2, float y2, float width, Color color);
  // The theme's focus ring around r.
  void FocusRing(const Rect& r, const scene::Radii& radii);
  // Runs f clipped to the rounded rect.
  void Clip(const Rect& r, float radius, const std::function<void()>& f);
  // Runs f under t about the origin (ox, oy).
  void Transform(const ui::Transform& t, float ox, float oy, const std::function<void()>& f);
  float Scale() const { return scale; }
  // The frame time, the same for every call in one frame.
  base::TimePoint Now() const;
  // Frame requests of draw callbacks (repaint.cpp): another repaint-only
  // frame at the display's full rate; frames at `fps` per second (the
  // highest rate asked wins); one frame once d has passed since Now (the
  // earliest time asked wins). Nothing without an engine.
  void AnimationFrame();
  void AnimationFrameRate(float fps);
  void After(base::Duration d);
  // Whether the window draws on the GPU; false without a host that says so.
  bool Accelerated() const;
  // Erases r (rounded by radii, points) to transparent so that native glass
  // behind the window shows; the hole is remembered while painting goes on.
  // Nothing for an empty r or while painting at opacity 0.
  void Hole(const Rect& r, const scene::Radii& radii);
  // Whether the window can show native glass, for materials that paint
  // differently where it can.
  bool NativeGlassSupported() const;
  // Erases e's content box, rounded as its background is, so that the web
  // view e shows is seen through the drawing.
  void hole(const node& e);
  // Text laid out with only a font size, its top-left at (x, y).
  void Text(float x, float y, std::string_view s, float size, Color colour);
  // Spans laid out at most width wide (0: unbounded) over the theme's font,
  // size and text colour, their top-left at (x, y); answers the layout's
  // width and height. Nothing is drawn, (0, 0) answered, without an engine.
  std::pair<float, float> RichText(float x, float y, float width, const std::vector<Span>& spans);
  // The same size without drawing. Measuring and then drawing the same
  // spans at the same width prepares the layout request once.
  std::pair<float, float> MeasureText(float width, const std::vector<Span>& spans);
  // The painter's theme when it has one, else the engine's theme of this
  // pass (the built-in light theme without an engine). Valid for the paint.
  const ui::Theme& Theme() const;
  // The window's system preferences (accent, reduced motion and
  // transparency, contrast, text scale, pointer and hover), as the engine
  // reports them; all zero without an engine.
  ui::Preferences Preferences() const;
  // The clip in the current drawing coordinates.
  Rect Visible() const;

 private:
  // A hole op over r (points) with radii in pixels, remembered for culling.
  void punch(const Rect& r, const scene::Radii& pixelRadii);
  scene::Op fillOp() const;
  // A fill op of r with one radius on all corners.
  scene::Op roundedFillOp(const Rect& r, float radius) const;
  float borderPixels(float w) const;
  void children(node& e);
  void debugOutlines(node& e);
  bool lineCulled(const text::Line& line, float y) const;
  // The record's transform for a glyph at text position at, in pixels.
  void moveGlyph(scene::Glyph& g, int64_t at) const;
  // Underlines and strike-throughs of glyphs [start, end) of a line, run by
  // run of equal inline transforms.
  void decorations(const text::Layout& l, int line, int start, int end, float x, float y,
                   Color colour, const textStyle& style);
  // Whether a glyph at pixel pen px reaching `extent` pixels lies outside
  // the clip, widened by margin pixels; never without glyph culling.
  bool glyphCulled(float px, float extent, float margin) const;
  // One glyph-run op over the scene's glyphs from first, when there are any.
  void glyphOp(int32_t first);
  scene::Glyph glyphRecord(const text::GlyphImage& img, float penX, float baseline, Color c);
  // Rasterises g at pixel pen px in colour c and appends its record to the
  // batch, or to the scene when there is none; with tops, the record's
  // offset from the baseline as well (a kept fill's, see glyph_replay.h).
  void placeGlyph(glyphBatch* batch, const text::Glyph& g, float px, float baseline, Color c,
                  uint8_t shade, std::vector<float>* tops = nullptr);
  // The glyph records of the text element being painted, when l is its own
  // layout and its fill may be kept (glyph_replay.h); null otherwise.
  glyphReplay* replayOf(const text::Layout& l, const spanPaint* spans, Color colour,
                        const textStyle& style, const glyphBatch* batch);
  // Whether the lines of the kept fill can be copied at x, where they place
  // the same glyphs: it was made for this left edge, colour, span inks,
  // opacity, scale and atlases, and the clip cuts none of its glyphs across.
  bool keptFits(const glyphReplay& kept, const spanPaint* spans, float x, Color colour,
                uint64_t atlases) const;
  // The pen range a kept fill's glyphs take, device pixels, and where the
  // offsets of its records from their baselines go (glyph_replay.h).
  struct keptLine {
    std::vector<float>* tops = nullptr;
    float maxStart = -std::numeric_limits<float>::infinity();
    float minEnd = std::numeric_limits<float>::infinity();
  };
  // Fills one line's glyphs on its baseline, widening keeping's pen range
  // and noting each record's offset when keeping; whether the clip cut any
  // glyph across.
  bool fillLine(const text::Line& line, const spanPaint* spans, float x, float baseline,
                Color colour, uint8_t shade, glyphBatch* batch, keptLine* keeping);
  // The fill of a text whose records are kept: the lines the kept fill
  // holds are copied, the others filled, and the kept fill made again.
  void fillKeeping(glyphReplay& kept, const text::Layout& l, const spanPaint* spans, float x,
                   float y, Color colour, const textStyle& style, uint8_t shade);
};

// The wide-colour record of an op's three colours: each wide colour with
// a non-zero alpha fills its quadruple (extended red, green, blue, alpha)
// and sets its bit; the others stay zero.
scene::WideColors wideSet(Color colour, Color colour2, Color border);

// A function placing an offset (x, y) rotated by degrees about the origin at
// (cx, cy): for rotated outlines such as chevrons and spinner spokes.
std::function<Point(float x, float y)> rotate(float cx, float cy, float degrees);

// Places a mask of the atlas with its top left at (x, y) in g: geometry and
// atlas rectangle; everything else stays as it is.
void placeMask(scene::Glyph& g, const text::GlyphImage& img, float x, float y);
// Places a glyph image for pen x and a pixel baseline in g (geometry, atlas
// rectangle and image flags); colour and transform stay as they are.
void placeImage(scene::Glyph& g, const text::GlyphImage& img, float penX, float baseline);

// The rounded rectangle an element clips its children to.
struct clipShape {
  scene::Rect r;
  scene::Radii radii{};
};
clipShape clipRect(const node& e);

// The farthest e's outer shadows reach past its box.
float shadowReach(const node& e);

// Sets e's ink (window points: min x, min y, max x, max y) from its
// committed window box and its children's ink, and whether it can be
// trusted for culling; called by the commit after e's children.
void setInk(const engine& rt, node& e, const Rect& box);
// Whether e's ink overlaps the clip (window points).
bool inkMeets(const node& e, const Rect& clip);

// Paints the tree from root into the engine's scene at (w, h) points and
// scale device pixels per point.
void paint(engine& rt, node* root, float w, float h, float scale);

}  // namespace orvo::ui
