// Stacks of mask layers: each layer's gradient is drawn on the processor by
// the software renderer, the layers are combined into one alpha image, and
// that image (kept by content in the mask cache) masks the element's self
// clip.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <type_traits>
#include <utility>

#include "orvo/internal/raster/renderer.h"
#include "orvo/internal/scene/radii.h"
#include "orvo/internal/scene/scene.h"
#include "orvo/ui/core/key.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/core/startup.h"
#include "orvo/ui/paint/mask.h"
#include "orvo/ui/paint/paint.h"

namespace orvo::ui {

namespace {

// Largest side of a mask-layer image; larger boxes are drawn smaller and
// stretched back.
constexpr float kMaxMaskSide = 4096;

// Hooks the layer painter into the stage table. Masks calls this before it stores a stack, so the
// hook is in place by the time such an element is painted; later calls do nothing.
void installMaskLayers() {
  static std::once_flag once;
  std::call_once(once, [] {
    stages().maskLayers = [](Painter& p, node& e, const Rect& r, float radius) {
      p.pushMaskLayers(e, r, radius);
    };
  });
}

// Appends the raw bytes of v. Equality is by bits, so 0 and -0 give different keys, which costs
// one more drawing but does not mix up two masks.
template <class T>
void putBytes(std::string& out, const T& v) {
  static_assert(std::is_trivially_copyable_v<T>);
  char b[sizeof(T)];
  std::memcpy(b, &v, sizeof(T));
  out.append(b, sizeof(T));
}

void putColor(std::string& out, scene::Color c) {
  out.push_back(static_cast<char>(c.R));
  out.push_back(static_cast<char>(c.G));
  out.push_back(static_cast<char>(c.B));
  out.push_back(static_cast<char>(c.A));
}

// a is the alpha of the layer and b the result of the layers listed after it, both from 0 to 1,
// and the result stays in that range. With a = b = 0.5, add gives 0.75, subtract and intersect
// 0.25, and exclude 0.5.
float combine(MaskComposite op, float a, float b) {
  switch (op) {
    case MaskSubtract:
      return a * (1 - b);
    case MaskIntersect:
      return a * b;
    case MaskExclude:
      return a * (1 - b) + b * (1 - a);
    case MaskAdd:
      break;
  }
  return a + b * (1 - a);
}

}  // namespace

// Replaces any earlier mask and leaves the inset alone. A lone gradient over the element's box
// becomes a plain gradient mask, which needs no image; its composite has nothing to act on.
node* node::Masks(std::initializer_list<ui::Mask> masks) {
  deepPtr<clipping>& settings = moreExtra().clipSettings;
  if (settings == nullptr) settings = std::make_unique<clipping>();
  clipping& c = *settings;
  // Reset before the early returns, so an empty list, or a single layer without an image, ends
  // with no mask.
  c.mask = kMaskNone;
  c.layers.clear();
  if (masks.size() == 0) return this;
  const ui::Mask& first = *masks.begin();
  // A single layer over an inner box also goes through the stack, since the plain gradient masks
  // span the whole element.
  if (masks.size() > 1 || first.Box != MaskBorderBox) {
    installMaskLayers();
    c.layers.assign(masks.begin(), masks.end());
    c.mask = kMaskLayers;
    return this;
  }
  if (const auto* g = std::get_if<ui::LinearGradient>(&first.Image)) return MaskLinearGradient(*g);
  if (const auto* g = std::get_if<ui::RadialGradient>(&first.Image)) return MaskRadialGradient(*g);
  if (const auto* g = std::get_if<ui::ConicGradient>(&first.Image)) return MaskConicGradient(*g);
  return this;
}

// Steps inward from the element's box, fitting the corner radii again at each step. A 40 x 40
// element with padding 10 and no border has the content box (10, 10, 20, 20).
maskBoxRect maskBox(const node& e, MaskBox box) {
  scene::Rect r{e.x, e.y, e.w, e.h};
  scene::Radii radii = scene::FitRadii(r, e.radius);
  if (box != MaskBorderBox) {
    scene::InnerShape inner = scene::InnerRadii(r, radii, e.border);
    r = inner.Rect;
    radii = inner.Radii;
  }
  // Starts from the padding box worked out above, so border and padding add up.
  if (box == MaskContentBox) {
    scene::InnerShape inner = scene::InnerRadii(r, radii, e.pad);
    r = inner.Rect;
    radii = inner.Radii;
  }
  // Borders and padding wider than the element would leave a negative size.
  r.W = std::max(r.W, 0.f);
  r.H = std::max(r.H, 0.f);
  return {r, radii};
}

uint64_t maskLayersKey(std::string& bytes, const scene::Scene& s, const std::vector<Mask>& layers) {
  // Path masks live in the same map; the leading text marks these bytes as a layer key. Assigning
  // also drops the bytes of the previous key.
  bytes.assign("mask layers");
  putBytes(bytes, static_cast<float>(s.Width));
  putBytes(bytes, static_cast<float>(s.Height));
  for (size_t i = 0; i < s.Ops.size(); i++) {
    const scene::Op& op = s.Ops[i];
    bytes.push_back(static_cast<char>(i < layers.size() ? layers[i].Composite : MaskAdd));
    bytes.push_back(static_cast<char>(op.Paint));
    for (float v : op.Radii) putBytes(bytes, v);
    putBytes(bytes, op.Rect.X);
    putBytes(bytes, op.Rect.Y);
    putBytes(bytes, op.Rect.W);
    putBytes(bytes, op.Rect.H);
    for (float v : op.Gradient) putBytes(bytes, v);
    putColor(bytes, op.Color);
    putColor(bytes, op.Color2);
    // Stops holds a first index and an end index into the scene's list. The stops themselves are
    // hashed, as the indices alone would not tell two gradients apart.
    for (int32_t k = op.Stops[0]; k < op.Stops[1]; k++) {
      putColor(bytes, s.Stops[static_cast<size_t>(k)].Color);
      putBytes(bytes, s.Stops[static_cast<size_t>(k)].At);
    }
  }
  return hashBytesSeeded(maskSeed(), bytes);
}

// Works from the last layer to the first, because a composite joins a layer with the finished
// result of those after it. Only alpha is kept.
std::shared_ptr<scene::Image> drawMaskLayers(maskCache& m, scene::Scene& s,
                                             const std::vector<Mask>& layers) {
  auto w = static_cast<int>(s.Width);
  auto h = static_cast<int>(s.Height);
  size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
  m.acc.assign(n, 0);
  m.raster.Resize(w, h);
  m.layerOps.clear();
  // Takes the ops out so that the scene can hold one at a time while its stops stay in place. The
  // swap after the loop puts them back.
  std::swap(m.layerOps, s.Ops);
  for (size_t i = m.layerOps.size(); i-- > 0;) {
    std::span<uint8_t> pix = m.raster.Pix();
    // A layer may cover only part of the image, so the pixels of the one drawn before must go
    // first.
    std::fill(pix.begin(), pix.end(), 0);
    s.Ops.assign(1, m.layerOps[i]);
    raster::Render(&m.raster, s);
    // The last layer has nothing beneath it and its own composite is ignored. Combining it with
    // the zeroed accumulator would turn an intersect into a * 0 = 0.
    bool last = i + 1 == m.layerOps.size();
    MaskComposite op = i < layers.size() ? layers[i].Composite : MaskAdd;
    for (int y = 0; y < h; y++) {
      const uint8_t* row = m.raster.At(0, y);
      float* acc = m.acc.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
      for (int x = 0; x < w; x++) {
        float a = static_cast<float>(row[4 * x + 3]) / 255;
        acc[x] = last ? a : combine(op, a, acc[x]);
      }
    }
  }
  std::swap(m.layerOps, s.Ops);
  std::vector<uint8_t> out(n * 4, 0);
  for (size_t i = 0; i < n; i++) {
    // Adding 0.5 rounds to nearest: 0.5 * 255 + 0.5 = 128.
    out[4 * i + 3] = static_cast<uint8_t>(std::min(std::max(m.acc[i] * 255 + 0.5f, 0.f), 255.f));
  }
  return scene::NewImageRGBA(w, h, std::move(out));
}

void Painter::pushMaskLayers(node& e, const Rect& r, float radius) {
  if (rt == nullptr) return;
  Rect bpx = snap(e.x, e.y, e.w, e.h);
  Rect cpx = snap(r.Intersect({e.x, e.y, e.w, e.h}));
  auto mw = static_cast<int>(std::min(bpx.W, kMaxMaskSide));
  auto mh = static_cast<int>(std::min(bpx.H, kMaxMaskSide));
  // The negated tests also catch a NaN size. An empty clip is pushed so that nothing under the
  // element shows.
  if (mw < 1 || mh < 1 || !(cpx.W > 0) || !(cpx.H > 0)) {
    emptyClip();
    return;
  }
  // For a box 5000 pixels wide the mask is 4096 wide and sx is 0.8192; below the limit both
  // factors are 1.
  float sx = static_cast<float>(mw) / bpx.W;
  float sy = static_cast<float>(mh) / bpx.H;
  maskCache& m = rt->masks;
  if (m.maskScene == nullptr) m.maskScene = std::make_shared<scene::Scene>();
  scene::Scene& ms = *m.maskScene;
  ms.Reset(mw, mh, {});
  const std::vector<Mask>& layers = e.extra().clipSettings->layers;
  float s = scale;
  // Gradient stops land in the mask scene and gradient geometry is worked
  // out at the mask's resolution.
  scene::Scene* own = this->s;
  this->s = &ms;
  scale = s * sx;
  for (const Mask& layer : layers) {
    maskBoxRect b = maskBox(e, layer.Box);
    scene::Op op;
    op.Kind = scene::OpKind::kFill;
    op.Continuous = true;
    op.Opacity = 1;
    // Places the layer relative to the snapped box and shrinks it to the mask's size. The absolute
    // position drops out, so an element moved by whole pixels can find its image again.
    op.Rect = {(b.r.X * s - bpx.X) * sx, (b.r.Y * s - bpx.Y) * sy, b.r.W * s * sx, b.r.H * s * sy};
    for (size_t k = 0; k < 4; k++) op.Radii[k] = b.radii[k] * s * sx;
    if (const auto* g = std::get_if<LinearGradient>(&layer.Image)) {
      gradient(op, *g);
    } else if (const auto* g = std::get_if<RadialGradient>(&layer.Image)) {
      radial(op, g->Stops, g->Oklab, g->Center, g->Radius);
    } else if (const auto* g = std::get_if<ConicGradient>(&layer.Image)) {
      conic(op, g->Stops, g->Oklab, g->Center, g->Angle);
    } else {
      // An empty op is still added, since the key and the drawing both match op i with layer i.
      op.Rect = {0, 0, 0, 0};
    }
    ms.Ops.push_back(std::move(op));
  }
  // Must come before the push below, which belongs in the painter's own scene and is measured at
  // its own scale.
  this->s = own;
  scale = s;
  uint64_t key = maskLayersKey(m.keyBytes, ms, layers);
  std::shared_ptr<scene::Image> img = keptMask(*rt, key);
  if (img == nullptr) {
    img = drawMaskLayers(m, ms, layers);
    keepMask(*rt, key, img);
  }
  clip = clip.Intersect(transformRect(transform, r));
  scene::Op op;
  op.Kind = scene::OpKind::kPushClip;
  op.Continuous = true;
  op.Rect = cpx;
  float rr = radius * s;
  op.Radii = {rr, rr, rr, rr};
  op.Image = std::move(img);
  // The clip's part of the mask, in mask pixels: a clip starting 20 pixels into an unshrunk box
  // samples from x = 20.
  op.Src = {(cpx.X - bpx.X) * sx, (cpx.Y - bpx.Y) * sy, cpx.W * sx, cpx.H * sy};
  add(std::move(op));
}

}  // namespace orvo::ui
