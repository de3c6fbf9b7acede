/*
 * Turns a scene's ops into instances, grouped into batches that share a scissor, clip mask, image
 * and pipeline class. Build folds the scene, plans culling, then passes the ops in order to
 * convert, which keeps a stack of clips whose top applies to whatever is added next. The add and
 * effect functions run a quad through prepare, which may reject it, before appending it. Batches
 * are ranges of Instances, so the two must grow in step, and joinLast may merge a finished small
 * batch into its predecessor. Stops and Backdrops are side tables referred to by index.
 */
#include "orvo/internal/gpu/builder.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "orvo/internal/gamut/pixel.h"
#include "orvo/internal/gpu/builder_internal.h"
#include "orvo/internal/scene/atlas.h"
#include "orvo/internal/scene/radii.h"

namespace orvo::gpu {
namespace {

using detail::anyNegative;
using detail::anyPositive;
using detail::positive;
using detail::rectOf;
using scene::Affine;
using scene::Op;
using scene::OpKind;

// Batches whose quads cover at most this many square pixels are small
// enough to be joined with their neighbours into one draw.
constexpr double kSmallBatch = 16384;

// Only scales bytes to [0, 1], so 51 becomes 0.2; no transfer curve is applied and the colour
// stays sRGB-encoded.
Float4 colorOf8(scene::Color c) {
  return {static_cast<float>(c.R) / 255, static_cast<float>(c.G) / 255,
          static_cast<float>(c.B) / 255, static_cast<float>(c.A) / 255};
}

// The op's radii fitted to its rect, negated for continuous corners.
Float4 fitted(const scene::Rect& r, const scene::Radii& radii, bool continuous) {
  scene::Radii f = scene::FitRadii(r, radii);
  if (continuous) {
    // The sign carries the corner style; classOf reads it back with anyNegative.
    for (float& v : f) v = -v;
  }
  return f;
}

// Handle 0 means no image and fits any batch: one holding image 7 accepts 0 or 7, but not 9.
bool imagesCompatible(uint64_t a, uint64_t b) { return a == 0 || b == 0 || a == b; }

// Swapping with an empty temporary gives the memory back, whereas clear() would keep the capacity.
template <typename T>
void drop(std::vector<T>& v) {
  std::vector<T>().swap(v);
}

}  // namespace

// Disjoint inputs give inverted edges, not a clamped result: 0..10 with 20..30 leaves Left 20 and
// Right 10.
Scissor Scissor::Intersect(const Scissor& o) const {
  return {std::max(Left, o.Left), std::max(Top, o.Top), std::min(Right, o.Right),
          std::min(Bottom, o.Bottom)};
}

int64_t Scissor::Area() const {
  if (Empty()) return 0;
  // Widening comes before the subtraction, so large sides do not overflow: 100000 by 100000 is
  // 10^10, beyond 32 bits.
  return (int64_t{Right} - Left) * (int64_t{Bottom} - Top);
}

Pass ImageBlurPass(const scene::IRect& area, int down, int radius, float sigma, int dirX,
                   int dirY) {
  Pass p;
  int d = std::max(down, 1);
  // Limit is the last texel index of the shrunk area, with partial texels rounded up: a width of
  // 101 at down 4 gives 26 texels, so 25. The max above prevents a division by zero.
  p.Limit = {(area.Dx() + d - 1) / d - 1, (area.Dy() + d - 1) / d - 1};
  p.Dir = {dirX, dirY};
  p.Radius = radius;
  p.Sigma = sigma;
  p.Mode = kPassClear;
  return p;
}

Builder::Builder() = default;
Builder::~Builder() = default;

// Resets the options as well as the data and frees the buffers, while Build merely clears those it
// refills. Options must be set again before the next Build.
void Builder::Release() {
  Wide = Classes = NoClasses = false;
  GeneralClasses = 0;
  Opaque = ClipSkip = NoClipSkip = GeneralFill = NoCull = NoJoin = NoFold = false;
  NoShadowSplit = NoRingSplit = NoCornerSplit = false;
  BlurredImage = nullptr;
  drop(Instances);
  drop(Batches);
  drop(Backdrops);
  drop(Stops);
  drop(OpStart);
  Culled = OpaqueCores = 0;
  cutCorners_ = nullptr;
  fold_ = scene::TranslationFolder();
  opaque_ = split_ = joinSmall_ = false;
  splitScissor_ = {};
  drop(culled_);
  drop(plan_);
  drop(planStack_);
  drop(stack_);
  drop(encloses_);
  drop(pushes_);
  drop(clipShapes_);
  drop(maskSlots_);
  maskUsed_ = 0;
  preparedMask_ = 0;
  drop(bands_);
  drop(bandsTry_);
  frame_ = 0;
  imageTexture_ = nullptr;
}

// Release sets this pointer back to null, so the call has to be repeated after it.
void Builder::SplitCorners() { cutCorners_ = &Builder::addCorners; }

// A texel holds four floats and a stop takes two texels, so 3 stops are 24 floats or 6 texels. The
// width is fixed and the rows are rounded up; with no stops the size is zero.
std::pair<int, int> Builder::StopsSize() const {
  if (Stops.size() <= 3) return {0, 0};
  size_t texels = Stops.size() / 4;
  return {kStopsWidth, static_cast<int>((texels + kStopsWidth - 1) / kStopsWidth)};
}

// Width and height are maximised separately, so one texture of this size can hold any of the
// backdrops: 100x20 and 30x80 give 100x80.
std::pair<int, int> Builder::BackdropSize() const {
  int w = 0;
  int h = 0;
  for (const scene::Backdrop& b : Backdrops) {
    scene::IPoint size = b.Size();
    w = std::max(w, size.X);
    h = std::max(h, size.Y);
  }
  return {w, h};
}

std::string Builder::Summary() const {
  int opaque = 0;
  std::array<int, kClassCount> byClass{};
  for (const Batch& b : Batches) {
    if (b.Opaque) opaque++;
    // The class value is used as the index, so the labels in the format string must follow the
    // order of the enum.
    byClass[static_cast<size_t>(b.Class)]++;
  }
  return fmt::format(
      "{} instances in {} batches ({} opaque; by class general {}, plain {}, fill {}, shadow {}, "
      "glyph {}, subpixel {}, image {}), {} ops culled, {} opaque cores",
      Instances.size(), Batches.size(), opaque, byClass[0], byClass[1], byClass[2], byClass[3],
      byClass[4], byClass[5], byClass[6], Culled, OpaqueCores);
}

Builder::clip Builder::rootClip(const scene::Scene& s) const {
  clip root;
  // Spans -1000000 to 1000000 on both axes, so the root shape itself does not cut ordinary
  // content; bounds and scissor hold the real scene size.
  root.rect = {-1000000, -1000000, 2000000, 2000000};
  root.bounds = {0, 0, static_cast<float>(s.Width), static_cast<float>(s.Height)};
  root.scissor = {0, 0, scene::SaturatingInt(static_cast<double>(s.Width)),
                  scene::SaturatingInt(static_cast<double>(s.Height))};
  return root;
}

// Returns the scene that was really converted, which is the folded one unless NoFold is set.
// Batches keep pointers into its Effects, so it must stay alive and unchanged while they are in
// use.
const scene::Scene& Builder::Build(const scene::Scene& in, const ImageTexture& imageTexture) {
  const scene::Scene& s = NoFold ? in : fold_.Fold(in);
  markEnclosing(s);
  imageTexture_ = &imageTexture;
  maskUsed_ = 0;
  frame_++;
  clipShapes_.clear();
  Instances.clear();
  Batches.clear();
  Backdrops.clear();
  Stops.clear();
  OpStart.clear();
  OpaqueCores = 0;
  joinSmall_ = false;
  stack_.clear();
  stack_.push_back(rootClip(s));
  // The loop reads culled_ for each op, so the plan has to be complete before it starts.
  planCull(s);
  for (size_t i = 0; i < s.Ops.size(); i++) {
    // Culled ops get an entry too, and one more closes the list, so op i owns the instances from
    // OpStart[i] up to OpStart[i + 1]. If three ops make 2, 0 and 1 instances, the list is 0, 2,
    // 2, 3.
    OpStart.push_back(static_cast<int32_t>(Instances.size()));
    if (culled_[i]) continue;
    convert(s, i);
  }
  OpStart.push_back(static_cast<int32_t>(Instances.size()));
  // Other batches are considered for joining when their successor opens; the final one has no
  // successor.
  joinLast();
  dropIdleMasks(kMaskBudget);
  // The pointer refers to the caller's argument, which need not outlive this call.
  imageTexture_ = nullptr;
  return s;
}

// Here `which` selects the colour: 0 for Color, 1 for Color2, anything else for the border.
// Op.Wide counts from 1, and a wide entry replaces just the colours whose bit is in Set; the rest
// fall back to 8 bits.
Float4 Builder::colorOf(const scene::Scene& s, const Op& op, int which) const {
  if (Wide && op.Wide >= 1 && op.Wide <= s.Wide.size()) {
    const scene::WideColors& w = s.Wide[op.Wide - 1];
    if (which == 0 && (w.Set & scene::WideColors::kColor) != 0) return w.Color;
    if (which == 1 && (w.Set & scene::WideColors::kColor2) != 0) return w.Color2;
    if (which == 2 && (w.Set & scene::WideColors::kBorder) != 0) return w.Border;
  }
  switch (which) {
    case 0:
      return colorOf8(op.Color);
    case 1:
      return colorOf8(op.Color2);
    default:
      return colorOf8(op.BorderColor);
  }
}

void Builder::paintInto(Instance& inst, const scene::Scene& s, const Op& op) {
  inst.Color = colorOf(s, op, 0);
  if (scene::HasStops(op.Paint)) {
    auto [first, count] = addStops(s, op);
    // With stops, Color2 carries the index of the first stop and their count in place of a colour.
    inst.Color2 = {first, count, 0, 0};
  } else {
    inst.Color2 = colorOf(s, op, 1);
  }
  inst.Grad = op.Gradient;
}

std::pair<float, float> Builder::addStops(const scene::Scene& s, const Op& op) {
  int32_t first = op.Stops[0];
  int32_t end = op.Stops[1];
  // A bad range yields a count of zero. The max keeps a negative end from turning into a huge
  // size_t; first >= end then rejects it.
  if (first < 0 || static_cast<size_t>(std::max(end, 0)) > s.Stops.size() || first >= end) {
    return {0, 0};
  }
  int n = std::min(end - first, kMaxStops);
  // The index counts stops, not floats: with 24 floats already stored, the next stop is number 3.
  auto index = static_cast<float>(Stops.size() / 8);
  for (int k = 0; k < n; k++) {
    const scene::Stop& stop = s.Stops[static_cast<size_t>(first + k)];
    Float4 c = colorOf8(stop.Color);
    std::array<float, 3> lab = gamut::OklabOf8Bit(stop.Color.R, stop.Color.G, stop.Color.B);
    // Eight floats per stop: the encoded colour with alpha, the position, then Oklab. The
    // divisions by 8 above and by 4 in StopsSize depend on this layout.
    Stops.insert(Stops.end(), {c[0], c[1], c[2], c[3], stop.At, lab[0], lab[1], lab[2]});
  }
  return {index, static_cast<float>(n)};
}

// Ops without a positive area end here before making an instance. Clip ops change the clip state
// alone; the others draw under the current top of stack_.
void Builder::convert(const scene::Scene& s, size_t index) {
  const Op& op = s.Ops[index];
  switch (op.Kind) {
    case OpKind::kFill: {
      if (!positive(op.Rect)) return;
      // A border with zero alpha loses its widths, which lets classOf still treat the fill as
      // plain.
      Float4 widths = op.BorderColor.A == 0 ? Float4{} : op.Border;
      Instance inst;
      inst.Rect = rectOf(op.Rect);
      inst.Radii = fitted(op.Rect, op.Radii, op.Continuous);
      if (anyPositive(widths)) inst.Inner = scene::InnerRadii(op.Rect, inst.Radii, widths).Radii;
      paintInto(inst, s, op);
      inst.Border = colorOf(s, op, 2);
      inst.UV = widths;
      // The second parameter packs two flags: 1 for dashed, 2 for a painted border, so both
      // together give 3.
      inst.Params = {kKindFill, static_cast<float>((op.Dashed ? 1 : 0) + (op.BorderPaint ? 2 : 0)),
                     static_cast<float>(op.Paint), op.Alpha()};
      addFill(s, op, inst);
      return;
    }
    case OpKind::kShadow: {
      float sigma = op.Blur / 2;
      // Below half a pixel the shadow counts as sharp: Blur 0.8 gives sigma 0.4 and so 0. The
      // negated test sends NaN to 0 as well.
      if (!(sigma >= 0.5f)) sigma = 0;
      Instance inst;
      inst.Color = colorOf(s, op, 0);
      if (!op.Inset) {
        if (!positive(op.Rect)) return;
        inst.Rect = rectOf(op.Rect);
        inst.Radii = fitted(op.Rect, op.Radii, op.Continuous);
        inst.Params = {kKindShadow, 0, sigma, op.Alpha()};
        if (positive(op.Cast)) {
          inst.UV = rectOf(op.Cast);
          inst.Inner = fitted(op.Cast, op.CastRadii, op.Continuous);
        }
        addShadow(op, sigma, inst);
        return;
      }
      // An inset shadow swaps the roles: the quad is Cast and must have area, while Rect moves to
      // UV and may be empty.
      if (!positive(op.Cast)) return;
      inst.Rect = rectOf(op.Cast);
      inst.Radii = fitted(op.Cast, op.CastRadii, op.Continuous);
      inst.Params = {kKindShadow, 1, sigma, op.Alpha()};
      if (positive(op.Rect)) {
        inst.UV = rectOf(op.Rect);
        inst.Inner = fitted(op.Rect, op.Radii, op.Continuous);
      }
      add(inst, 0, op.Transform);
      return;
    }
    case OpKind::kGlyphs:
      addGlyphs(s, op);
      return;
    case OpKind::kImage:
      addImage(s, op);
      return;
    case OpKind::kPushClip: {
      clip c = pushed(s, stack_.back(), op, encloses_[index]);
      // Slots are handed out in push order and not returned on pop, so two masked clips in one
      // build never share a slot.
      if (c.masked) c.maskSlot = maskUsed_++;
      clipShapes_.push_back(c.shape);
      stack_.push_back(std::move(c));
      return;
    }
    case OpKind::kPopClip:
      // The root clip is never popped, so a surplus pop is ignored and stack_.back() stays valid.
      // clipShapes_ has no entry for the root and is one shorter than stack_.
      if (stack_.size() > 1) {
        stack_.pop_back();
        clipShapes_.pop_back();
      }
      return;
    case OpKind::kEffect:
      if (positive(op.Rect) && op.Start >= 0 && static_cast<size_t>(op.Start) < s.Effects.size() &&
          s.Effects[static_cast<size_t>(op.Start)].Effect != nullptr) {
        addEffect(s, op);
      }
      return;
    case OpKind::kHole:
      if (positive(op.Rect)) addHole(op);
      return;
  }
}

namespace {

// A glyph's quad: its atlas cell at the rounded position.
Float4 glyphRect(const scene::Glyph& g) {
  return {std::round(g.X), std::round(g.Y), static_cast<float>(g.UW), static_cast<float>(g.VH)};
}

// Converts the cell's edges from texels to fractions of the atlas: U 64 and UW 16 in an atlas 1024
// wide give 0.0625 and 0.078125. The far edges wrap at 65536.
Float4 glyphUV(const scene::Glyph& g, const scene::Atlas& atlas) {
  auto aw = static_cast<float>(atlas.W);
  auto ah = static_cast<float>(atlas.H);
  auto u1 = static_cast<float>((g.U + g.UW) % 65536);
  auto v1 = static_cast<float>((g.V + g.VH) % 65536);
  return {static_cast<float>(g.U) / aw, static_cast<float>(g.V) / ah, u1 / aw, v1 / ah};
}

}  // namespace

void Builder::addGlyphs(const scene::Scene& s, const Op& op) {
  if (!scene::ValidRange(op.Start, op.End, s.Glyphs.size())) return;
  bool painted = op.Paint == scene::PaintKind::kLinear ||
                 op.Paint == scene::PaintKind::kLinearOklab || scene::HasStops(op.Paint);
  Instance paint;
  // Resolved once for the whole run, so the gradient's stops are appended once and shared by its
  // glyphs.
  if (painted) paintInto(paint, s, op);
  for (int32_t k = op.Start; k < op.End; k++) {
    const scene::Glyph& g = s.Glyphs[static_cast<size_t>(k)];
    const scene::Atlas* atlas = s.MaskAtlas.get();
    float kind = kKindGlyph;
    float contrast = s.Text.Contrast;
    // Colored is tested first and so wins over Subpixel. Both read the colour atlas, but the
    // subpixel form alone has its own contrast.
    if (g.Colored) {
      atlas = s.ColorAtlas.get();
      kind = kKindColorGlyph;
    } else if (g.Subpixel) {
      atlas = s.ColorAtlas.get();
      kind = kKindSubpixel;
      contrast = s.Text.SubpixelContrast;
    }
    if (atlas == nullptr) continue;
    Instance inst;
    inst.Rect = glyphRect(g);
    // Glyph quads have no corners, so Radii and Inner carry the text gamma and contrast instead;
    // classOf does not read them as radii for these kinds.
    inst.Radii = s.Text.GammaRatios;
    inst.Inner = {contrast, g.Thin ? 0.5f : 0.0f, 0, 0};
    inst.UV = glyphUV(g, *atlas);
    inst.Color = colorOf8(g.Color);
    if (Wide && g.Wide >= 1 && g.Wide <= s.Wide.size()) inst.Color = s.Wide[g.Wide - 1].Color;
    inst.Params = {kind, 0, 0, 1};
    if (painted && !g.Colored) {
      inst.Color = paint.Color;
      inst.Color2 = paint.Color2;
      inst.Grad = paint.Grad;
      inst.Params[2] = static_cast<float>(op.Paint);
      inst.Params[3] = op.Alpha();
    }
    add(inst, 0, op.Transform.Mul(g.Transform));
  }
}

void Builder::addImage(const scene::Scene& s, const Op& op) {
  if (op.Image == nullptr || !positive(op.Rect) || op.Image->W == 0 || op.Image->H == 0) return;
  scene::Image& img = *op.Image;
  uint64_t handle = 0;
  scene::Rect src = op.Src;
  float tw = static_cast<float>(img.W);
  float th = static_cast<float>(img.H);
  if (op.Blur > 0 && BlurredImage) {
    scene::IRect area = scene::ImageArea(img.W, img.H, op.Src);
    scene::Backdrop bd = scene::BackdropOf(0, 0, scene::Rect{}, op.Blur);
    // BackdropOf is called for the blur's own values, such as Down; the area comes from the image.
    bd.Area = area;
    scene::IPoint size = bd.Size();
    if (size.X < 1 || size.Y < 1) return;
    handle = BlurredImage(img, bd);
    auto down = static_cast<float>(bd.Down);
    // Moves the source rect into the shrunk copy's coordinates: X 40 with the area starting at 32
    // and down 4 becomes 2.
    src = {(op.Src.X - static_cast<float>(area.Min.X)) / down,
           (op.Src.Y - static_cast<float>(area.Min.Y)) / down, op.Src.W / down, op.Src.H / down};
    tw = static_cast<float>(size.X);
    th = static_cast<float>(size.Y);
  } else {
    handle = (*imageTexture_)(img);
  }
  if (handle == 0) return;
  Instance inst;
  inst.Rect = rectOf(op.Rect);
  inst.Radii = fitted(op.Rect, op.Radii, op.Continuous);
  // An all-zero Color means no tint and becomes white.
  bool tinted = op.Color.R != 0 || op.Color.G != 0 || op.Color.B != 0 || op.Color.A != 0;
  inst.Color = tinted ? colorOf(s, op, 0) : Float4{1, 1, 1, 1};
  inst.UV = {src.X / tw, src.Y / th, (src.X + src.W) / tw, (src.Y + src.H) / th};
  inst.Params = {kKindImage, op.Grayscale ? 1.0f : 0.0f, op.Pixelated ? 1.0f : 0.0f, op.Alpha()};
  addCut(inst, handle, op.Transform);
}

// Appends one quad, extending the last batch when all its draw state matches. prepare must come
// first, since it may reject the quad and sets the preparedMask_ compared below.
void Builder::add(Instance inst, uint64_t image, const Affine& t) {
  clip& c = stack_.back();
  if (!prepare(inst, t, c)) return;
  // Has to precede classOf, because the border width it may write changes the class.
  if (inst.Params[0] == kKindFill) markFill(inst, t.Set, c);
  auto [cls, cont] = classOf(inst);
  Scissor scissor = split_ ? splitScissor_ : c.scissor;
  Batch* last = Batches.empty() ? nullptr : &Batches.back();
  // A joined batch draws with the pipeline of its joined classes only, so
  // it takes no more instances, general ones least of all.
  if (last != nullptr && last->Scissor == scissor && last->Effect == nullptr && !last->Hole &&
      last->Opaque == opaque_ && last->ClipMask == preparedMask_ &&
      last->Classes() == ClassBit(cls) && imagesCompatible(last->Image, image)) {
    last->Continuous = last->Continuous || cont;
  } else {
    // The previous batch is now complete and may be merged away, so `last` must not be used after
    // this.
    joinLast();
    Batch& b = Batches.emplace_back();
    b.Start = static_cast<int>(Instances.size());
    b.Scissor = scissor;
    b.ClipMask = preparedMask_;
    b.Opaque = opaque_;
    b.Class = cls;
    b.Continuous = cont;
  }
  Batch& b = Batches.back();
  // A quad without an image leaves the batch's handle alone.
  if (image != 0) b.Image = image;
  Instances.push_back(inst);
  b.Count++;
}

// Picks the narrowest pipeline class that can draw the instance, and tells whether it needs
// continuous corners.
std::pair<Class, bool> Builder::classOf(const Instance& inst) const {
  if (inst.Transform0[3] > 0.5f) return {Class::kGeneral, false};
  bool cont = inst.Transform1[3] < 0.5f && anyNegative(inst.ClipRadii);
  Class cls = Class::kGeneral;
  float kind = inst.Params[0];
  if (kind == kKindFill) {
    cont = cont || anyNegative(inst.Radii) || anyNegative(inst.Inner);
    // Plain means paint 0, full opacity and no border; anything more makes it a general-purpose
    // fill.
    bool plain = inst.Params[2] < 0.5f && inst.Params[3] == 1 && !anyPositive(inst.UV);
    cls = plain ? Class::kPlain : Class::kFill;
  } else if (kind == kKindShadow) {
    cont = cont || anyNegative(inst.Radii) || anyNegative(inst.Inner);
    cls = Class::kShadow;
  } else if (kind == kKindGlyph) {
    cls = Class::kGlyph;
  } else if (kind == kKindColorGlyph) {
    cls = Class::kImage;
  } else if (kind == kKindImage) {
    cont = cont || anyNegative(inst.Radii);
    cls = Class::kImage;
  } else if (kind == kKindSubpixel) {
    cls = Class::kSubpixel;
  } else {
    return {Class::kGeneral, false};
  }
  // A class that is switched off, or listed in GeneralClasses, falls back to general.
  if (!Classes || NoClasses || (GeneralClasses & ClassBit(cls)) != 0) {
    return {Class::kGeneral, false};
  }
  return {cls, cont};
}

// Merges the last batch into the one before it when both are small and their state agrees. No
// instance moves, since the two ranges are adjacent.
void Builder::joinLast() {
  if (Batches.empty() || !Classes || NoClasses || NoJoin) return;
  const Batch& last = Batches.back();
  double sum = 0;
  for (int k = last.Start; k < last.Start + last.Count && sum <= kSmallBatch; k++) {
    const Instance& inst = Instances[static_cast<size_t>(k)];
    // Shadows reach 3 sigma + 1 beyond their rect, other quads 1 pixel. A 100x50 shadow with sigma
    // 4 has a margin of 13 and counts 126 * 76 = 9576, still small.
    double f = inst.Params[0] == kKindShadow ? 3.0 * inst.Params[2] + 1 : 1;
    sum += (inst.Rect[2] + 2 * f) * (inst.Rect[3] + 2 * f);
  }
  bool small = sum <= kSmallBatch;
  if (Batches.size() >= 2 && joinSmall_ && small) {
    Batch& prev = Batches[Batches.size() - 2];
    if (prev.Scissor == last.Scissor && prev.ClipMask == last.ClipMask &&
        prev.Opaque == last.Opaque && prev.Effect == nullptr && last.Effect == nullptr &&
        !prev.Hole && !last.Hole && imagesCompatible(prev.Image, last.Image)) {
      uint32_t u = prev.Classes() | last.Classes();
      // Mixed classes make the batch general, with Joined recording which ones it holds. If
      // general is among them, Joined is 0 and no narrower set applies.
      if (u != ClassBit(prev.Class)) {
        prev.Class = Class::kGeneral;
        prev.Joined = (u & ClassBit(Class::kGeneral)) != 0 ? 0 : u;
      }
      prev.Count += last.Count;
      prev.Continuous = prev.Continuous || last.Continuous;
      // Compatible handles are equal or one is zero, so OR yields the one in use.
      prev.Image = prev.Image | last.Image;
      Batches.pop_back();
    }
  }
  // Describes the batch just examined, even after a merge, so a run of small batches can chain
  // into one draw.
  joinSmall_ = small;
}

void Builder::markFill(Instance& inst, bool transformed, const clip& c) const {
  if (transformed) return;
  // A tiny positive width makes anyPositive true in classOf, which moves a plain fill to the fill
  // class.
  if (GeneralFill && inst.Params[2] == 0 && inst.UV == Float4{}) inst.UV[0] = 0.000001f;
  if (!ClipSkip || NoClipSkip || inst.Transform1[3] != 0 || c.masked) return;
  if (c.radii != scene::Radii{}) return;
  const Float4& r = inst.Rect;
  const Float4& k = inst.Clip;
  // The clip can be skipped only if it holds the fill with 3 pixels to spare on each side: a 20x20
  // fill at 10,10 needs a clip covering 7 to 33. Rounded and masked clips were ruled out above.
  if (k[0] <= r[0] - 3 && k[1] <= r[1] - 3 && r[0] + r[2] + 3 <= k[0] + k[2] &&
      r[1] + r[3] + 3 <= k[1] + k[3]) {
    inst.Transform1[3] = 3;
  }
}

// Gives an unmasked effect a batch of its own with one instance. Early returns come before either
// is appended, so the two lists stay in step.
void Builder::addEffect(const scene::Scene& s, const Op& op) {
  clip& c = stack_.back();
  if (c.scissor.Empty()) return;
  const scene::EffectOp& eop = s.Effects[static_cast<size_t>(op.Start)];
  if (eop.Masked()) {
    addMaskedEffect(s, op, eop);
    return;
  }
  Instance inst;
  inst.Rect = rectOf(op.Rect);
  inst.Radii = fitted(op.Rect, op.Radii, op.Continuous);
  // Effect parameters travel in fields that other kinds use for radii, colours and gradients.
  inst.Inner = eop.Params[0];
  inst.Color = eop.Params[1];
  inst.Color2 = eop.Params[2];
  inst.Border = eop.Params[3];
  inst.Grad = eop.Params[4];
  inst.Params = {kKindEffect, 0, 1, op.Alpha()};
  if (!prepare(inst, op.Transform, c)) return;
  Batch b;
  b.Start = static_cast<int>(Instances.size());
  b.Count = 1;
  b.Scissor = c.scissor;
  b.Effect = eop.Effect.get();
  b.ClipMask = preparedMask_;
  if (eop.Effect->Shader) {
    b.Shader = &eop;
    b.Uniforms = Wide && !eop.WideUniforms.empty() ? eop.WideUniforms : eop.Uniforms;
    for (size_t k = 0; k < 4; k++) {
      const auto& img = eop.Images[k];
      if (img != nullptr && img->W > 0 && img->H > 0) b.Textures[k] = (*imageTexture_)(*img);
    }
  }
  if (eop.Effect->Backdrop) {
    scene::Backdrop bd = s.BackdropOf(static_cast<int>(s.Width), static_cast<int>(s.Height),
                                      op.Transform.Bounds(op.Rect), eop.Blur);
    if (bd.Area.Empty()) return;
    Backdrops.push_back(bd);
    // Taken after the push, so the number is one-based and the first backdrop is 1.
    b.Backdrop = static_cast<int>(Backdrops.size());
    scene::IPoint size = bd.Size();
    inst.UV = {static_cast<float>(bd.Area.Min.X), static_cast<float>(bd.Area.Min.Y),
               static_cast<float>(size.X), static_cast<float>(size.Y)};
    // Replaces the scale of 1 set earlier with the backdrop's reduction factor.
    inst.Params[2] = static_cast<float>(bd.Down);
  }
  Batches.push_back(b);
  Instances.push_back(inst);
}

// Draws a shader effect through a range of glyph masks, all in one batch. Effects that need a
// backdrop are not drawn this way.
void Builder::addMaskedEffect(const scene::Scene& s, const Op& op, const scene::EffectOp& eop) {
  if (s.MaskAtlas == nullptr || !eop.Effect->Shader || eop.Effect->Backdrop) return;
  if (!scene::ValidRange(eop.Glyphs[0], eop.Glyphs[1], s.Glyphs.size())) return;
  clip& c = stack_.back();
  Batch b;
  b.Start = static_cast<int>(Instances.size());
  b.Scissor = c.scissor;
  b.Effect = eop.Effect.get();
  b.Shader = &eop;
  b.Uniforms = Wide && !eop.WideUniforms.empty() ? eop.WideUniforms : eop.Uniforms;
  for (size_t k = 0; k < 4; k++) {
    const auto& img = eop.Images[k];
    if (img != nullptr && img->W > 0 && img->H > 0) b.Textures[k] = (*imageTexture_)(*img);
  }
  for (int32_t k = eop.Glyphs[0]; k < eop.Glyphs[1]; k++) {
    const scene::Glyph& g = s.Glyphs[static_cast<size_t>(k)];
    // The quads sample MaskAtlas, so glyphs kept in the colour atlas are passed over.
    if (g.Colored || g.Subpixel) continue;
    Instance inst;
    inst.Rect = glyphRect(g);
    inst.Radii = s.Text.GammaRatios;
    inst.Inner = {s.Text.Contrast, g.Thin ? 0.5f : 0.0f, 0, 0};
    inst.UV = glyphUV(g, *s.MaskAtlas);
    inst.Grad = {eop.Origin[0], eop.Origin[1], 1, 0};
    inst.Params = {kKindEffect, 1, 0, op.Alpha()};
    if (!prepare(inst, op.Transform.Mul(g.Transform), c)) continue;
    // preparedMask_ is valid only after prepare has run, so the batch takes it from the first
    // accepted glyph.
    if (b.Count == 0) b.ClipMask = preparedMask_;
    Instances.push_back(inst);
    b.Count++;
  }
  // If each glyph was rejected, no batch is left behind.
  if (b.Count > 0) Batches.push_back(b);
}

// Records a solid shape in a batch marked Hole, which add never extends. Neighbouring holes share
// a batch if scissor and mask agree.
void Builder::addHole(const Op& op) {
  Instance inst;
  inst.Rect = rectOf(op.Rect);
  inst.Radii = fitted(op.Rect, op.Radii, op.Continuous);
  inst.Color = {0, 0, 0, 1};
  inst.Params = {kKindFill, 0, 0, op.Alpha()};
  clip& c = stack_.back();
  if (!prepare(inst, op.Transform, c)) return;
  auto [cls, cont] = classOf(inst);
  Batch* last = Batches.empty() ? nullptr : &Batches.back();
  if (last != nullptr && last->Hole && last->Scissor == c.scissor &&
      last->ClipMask == preparedMask_) {
    // One batch has one pipeline, so holes of different classes, such as a plain one and one with
    // partial alpha, fall back to general.
    if (last->Class != cls) last->Class = Class::kGeneral;
    last->Continuous = last->Continuous || cont;
  } else {
    Batch& b = Batches.emplace_back();
    b.Start = static_cast<int>(Instances.size());
    b.Scissor = c.scissor;
    b.ClipMask = preparedMask_;
    b.Hole = true;
    b.Class = cls;
    b.Continuous = cont;
  }
  Instances.push_back(inst);
  Batches.back().Count++;
}

}  // namespace orvo::gpu
