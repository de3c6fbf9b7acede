#pragma once

// The display list: the one format between the toolkit and the renderers.
// Each frame the paint pass resets the window's Scene and appends Ops in
// drawing order; the frame-damage Differ compares it with the last frame and
// a renderer (Metal or software) draws it.
//
//   scene.Reset(width, height, scene::Color{});
//   scene::Op& fill = scene.Ops.emplace_back();
//   fill.Kind = scene::OpKind::kFill;
//   fill.Rect = {10, 10, 100, 40};
//   fill.Color = {255, 0, 0, 255};
//
// Everything is plain data in device pixels (y down); colours are 8-bit
// straight sRGB; images and atlases are shared by pointer and hold
// premultiplied pixels. Every op has every field; unused fields stay zero.
// Lists index each other with half-open ranges [first, end). A Scene belongs
// to the UI thread that paints and renders it.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "orvo/internal/scene/geometry.h"
#include "orvo/internal/scene/transform.h"

namespace orvo::scene {

class Atlas;
struct Backdrop;
struct Effect;
class Image;

// What an op does.
enum class OpKind : uint8_t {
  kFill = 0,      // rounded rectangle with paint and optional border
  kShadow = 1,    // outer shadow, or inner when Inset
  kGlyphs = 2,    // glyph run: Glyphs[Start, End)
  kImage = 3,     // image in a rounded rectangle
  kPushClip = 4,  // clips later ops up to the matching pop
  kPopClip = 5,
  kEffect = 6,  // shader effect; Start indexes Effects
  kHole = 7,    // erases the rounded rectangle to transparent
};

// How a fill is painted; odd/even pairs differ only in the mixing space.
enum class PaintKind : uint8_t {
  kPlain = 0,        // Color
  kLinear = 1,       // Color to Color2, mixed premultiplied in sRGB; Gradient: start, end
  kLinearOklab = 2,  // the same mixed in Oklab
  kStripes = 3,      // Color on Color2; Gradient: unit direction, width, period
  kLinearStops = 4,  // Gradient: start point, end point
  kLinearStopsOklab = 5,
  kConicStops = 6,  // Gradient: centre, start angle (radians clockwise from up)
  kConicStopsOklab = 7,
  kRadialStops = 8,  // Gradient: centre, radius
  kRadialStopsOklab = 9,
};

// Paints 4 to 9 read the scene's Stops.
inline bool HasStops(PaintKind paint) {
  return static_cast<uint8_t>(paint) >= 4 && static_cast<uint8_t>(paint) <= 9;
}

// A half-open range [first, end) of a list of `size` entries is valid when
// 0 <= first <= end <= size; invalid ranges are read as nothing.
inline bool ValidRange(int32_t first, int32_t end, size_t size) {
  return first >= 0 && first <= end && static_cast<size_t>(end) <= size;
}

struct Stop {
  scene::Color Color;
  float At = 0;  // position, 0 to 1
  bool operator==(const Stop&) const = default;
};

// Extended-sRGB colours (red, green, blue, alpha) that replace the 8-bit
// colours of the same name when their bit of Set is on.
struct WideColors {
  static constexpr uint8_t kColor = 1;
  static constexpr uint8_t kColor2 = 2;
  static constexpr uint8_t kBorder = 4;

  Float4 Color{};
  Float4 Color2{};
  Float4 Border{};
  uint8_t Set = 0;
  bool operator==(const WideColors&) const = default;
};

// The text system's gamma-correction ratios and contrast boosts.
struct TextParams {
  Float4 GammaRatios{};
  float Contrast = 0;
  float SubpixelContrast = 0;
  bool operator==(const TextParams&) const = default;
};

// One positioned glyph of a glyph run or of a glyph-masked effect.
struct Glyph {
  Affine Transform;  // applied to the quad before the op's transform; unset for plain text
  float X = 0;       // the quad in the op's local pixels
  float Y = 0;
  float W = 0;
  float H = 0;
  uint16_t U = 0;  // texel rectangle in the atlas
  uint16_t V = 0;
  uint16_t UW = 0;
  uint16_t VH = 0;
  scene::Color Color;
  uint16_t Wide = 0;      // 1-based into the scene's Wide, 0 = none
  bool Colored = false;   // RGBA texels in ColorAtlas; else coverage in MaskAtlas
  bool Subpixel = false;  // per-channel coverage in ColorAtlas
  bool Thin = false;      // the font's thin-rendering flag
  bool operator==(const Glyph&) const = default;
};

// One drawing operation. The fields each kind reads:
//   fill      Rect Radii Continuous Color Paint Color2 Gradient Stops Wide Border
//             BorderColor Dashed BorderPaint Opacity
//   shadow    Rect Radii Blur Color Wide Cast CastRadii Inset Opacity
//   glyphs    Start End Paint (with Color Color2 Gradient Stops for paints 1, 2, 4-9) Opacity
//   image     Rect Radii Image Src Color (tint) Grayscale Pixelated Blur Opacity
//   push clip Rect Radii Continuous Transform Paint Gradient Color Color2 Stops Image Src
//   effect    Rect Radii Start Opacity
//   hole      Rect Radii Continuous Opacity
// Every kind reads Transform.
struct Op {
  OpKind Kind = OpKind::kFill;
  scene::Rect Rect;      // the op's box in local pixels
  Affine Transform;      // local-to-frame
  scene::Radii Radii{};  // non-negative; Continuous asks for continuous corners
  bool Continuous = false;
  scene::Color Color;  // fill, shadow or tint colour; first gradient colour
  PaintKind Paint = PaintKind::kPlain;
  scene::Color Color2;  // second gradient colour, or the stripes' second colour
  uint16_t Wide = 0;    // 1-based into the scene's Wide, 0 = none
  Float4 Gradient{};    // paint geometry in local pixels (see PaintKind)
  Float4 Border{};      // border widths: top, right, bottom, left
  scene::Color BorderColor;
  bool Dashed = false;
  bool BorderPaint = false;  // the border takes the paint, the inside plain Color
  bool Inset = false;        // inner shadow
  float Blur = 0;            // shadow blur (the Gaussian's sigma is half); image blur
  scene::Rect Cast;          // shadow: the box that casts it
  scene::Radii CastRadii{};
  int32_t Start = 0;  // glyph range [Start, End); effect: index into Effects
  int32_t End = 0;
  std::array<int32_t, 2> Stops{};       // range of the scene's Stops
  std::shared_ptr<scene::Image> Image;  // image op: the image; clip: optional mask
  scene::Rect Src;                      // source rectangle in image pixels
  bool Grayscale = false;
  bool Pixelated = false;
  float Opacity = 0;  // 0 means fully opaque

  // The effective opacity: 1 for 0, else Opacity.
  float Alpha() const { return Opacity == 0 ? 1 : Opacity; }
};

// The parameters of one effect op, in the scene's Effects.
struct EffectOp {
  std::shared_ptr<scene::Effect> Effect;
  float Blur = 0;  // sigma in pixels of the backdrop blur, 0 for none
  std::array<Float4, 5> Params{};
  std::vector<uint32_t> Uniforms;  // packed by the effect's ShaderLayout
  std::array<std::shared_ptr<scene::Image>, 4> Images;
  std::vector<uint32_t> WideUniforms;  // used instead when the target shows wide colour
  std::array<int32_t, 2> Glyphs{};     // glyph range masking the effect; empty when unmasked
  std::array<float, 2> Origin{};       // masked effect: origin of the effect's rectangle

  // The effect is drawn through glyph masks.
  bool Masked() const { return Glyphs[0] < Glyphs[1]; }
  // Unchanged for frame damage: the same effect and equal parameters, bit for
  // bit; an effect op sampling any image never counts as the same.
  bool Same(const EffectOp& other) const;
};

// One run of ops a repaint replaced: ops [OldStart, OldEnd) of the scene it
// edited are ops [NewStart, NewEnd) of the edited one.
struct OpEdit {
  size_t OldStart = 0;
  size_t OldEnd = 0;
  size_t NewStart = 0;
  size_t NewEnd = 0;
  bool operator==(const OpEdit&) const = default;
};

struct Scene {
  int64_t Width = 0;  // target size in pixels
  int64_t Height = 0;
  float Scale = 1;          // pixels per point; 1 for a canvas scene
  float Zoom = 1;           // the window's content zoom
  scene::Color Clear;       // the target is cleared to this before the ops
  scene::Color Background;  // the root's opaque plain background, else zero
  std::vector<Op> Ops;
  std::vector<Glyph> Glyphs;
  std::vector<Stop> Stops;
  std::vector<EffectOp> Effects;
  std::vector<uint32_t> Words;  // scratch words, emptied with the scene
  std::vector<WideColors> Wide;
  TextParams Text;
  std::shared_ptr<Atlas> MaskAtlas;
  std::shared_ptr<Atlas> ColorAtlas;
  std::vector<std::shared_ptr<Image>> Canvases;  // rendered even if no op shows them
  IPoint Drawn;  // canvas scene: the extent drawn; (0, 0) for the whole size
  // Which content this is, unique in the process; Reset and Edited give a new one.
  uint64_t Serial = 0;
  // A scene made from the one whose Serial is EditOf by replacing the runs of
  // ops in Edits (in order, not overlapping): every other op, and every entry
  // of that scene's lists, is unchanged, the lists having only grown. 0: made
  // from scratch, Edits empty. Lets a Differ that remembers that scene compare
  // only the replaced runs.
  uint64_t EditOf = 0;
  std::vector<OpEdit> Edits;

  // Most wide-colour records one scene holds; later ones are not recorded.
  static constexpr size_t kMaxWide = 65535;

  // Sets the size and clear colour, zeroes Drawn and empties every list,
  // keeping storage but releasing every image and effect they referenced.
  void Reset(int64_t width, int64_t height, scene::Color clear);
  // Marks the scene as made from its former content by replacing the runs of
  // ops in `edits` (see EditOf) and gives it a new Serial.
  void Edited(std::span<const OpEdit> edits);
  // Appends a wide-colour record and returns its 1-based index; a record
  // equal to the last one reuses its index; past kMaxWide records returns 0.
  uint16_t AddWide(const WideColors& wide);
  // Calls visit once for every canvas reachable from the scene, the canvases
  // a canvas shows before that canvas: first the Canvases list, then image
  // ops and effect images in order.
  void EachCanvas(const std::function<void(const std::shared_ptr<Image>&)>& visit) const;
  // The backdrop a blur of `rect` reads in a frame of the given size, first
  // limited to Drawn when that is set.
  Backdrop BackdropOf(int width, int height, const scene::Rect& rect, float blur) const;
};

}  // namespace orvo::scene
