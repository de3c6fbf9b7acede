// Inset clips, gradient masks and path clips, and the cache of mask images
// they share with mask layers.

#include "orvo/ui/paint/mask.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>
#include <string>

#include "orvo/internal/scene/scene.h"
#include "orvo/ui/core/key.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/core/startup.h"
#include "orvo/ui/paint/paint.h"
#include "orvo/ui/shapes/stroke.h"

namespace orvo::ui {

namespace {

// Largest side of a path mask in pixels.
constexpr float kMaxPathMask = 8192;
// Path-mask byte markers: end of a sub-path, even-odd rule.
constexpr char kSubpathEnd = '\xFF';
constexpr char kEvenOddMark = '\xFE';

// Allocated on first use, so an element that never clips or masks carries no settings.
clipping& ensureClipping(std::unique_ptr<clipping>& c) {
  if (c == nullptr) c = std::make_unique<clipping>();
  return *c;
}

void putFloat(std::string& out, float v) {
  char b[4];
  std::memcpy(b, &v, 4);
  out.append(b, 4);
}

void putInt(std::string& out, int32_t v) {
  char b[4];
  std::memcpy(b, &v, 4);
  out.append(b, 4);
}

// A mask image of w x h with the coverage bytes in alpha.
std::shared_ptr<scene::Image> alphaImage(int w, int h, std::span<const uint8_t> coverage) {
  std::vector<uint8_t> pix(coverage.size() * 4, 0);
  for (size_t i = 0; i < coverage.size(); i++) pix[4 * i + 3] = coverage[i];
  return scene::NewImageRGBA(w, h, std::move(pix));
}

// The smallest rectangle of whole pixels holding r, widened by one pixel
// on every side.
std::array<float, 4> pixelBounds(const scene::Rect& r) {
  return {std::floor(r.X) - 1, std::floor(r.Y) - 1, std::ceil(r.X + r.W) + 1,
          std::ceil(r.Y + r.H) + 1};
}

}  // namespace

// Resets everything but keeps the layer vector's storage for reuse. The vector has to be moved out
// first, because the assignment replaces it.
void clipping::clear() {
  std::vector<Mask> kept = std::move(layers);
  kept.clear();
  *this = clipping{};
  layers = std::move(kept);
}

node* node::ClipInset(float top, float right, float bottom, float left, float radius) {
  clipping& c = ensureClipping(moreExtra().clipSettings);
  c.inset = {top, right, bottom, left};
  c.percent = false;
  c.radius = std::max(radius, 0.f);
  c.insetSet = true;
  return this;
}

// ClipInset turns percent off, so the flag can only be set after that call.
node* node::ClipInsetPercent(float top, float right, float bottom, float left, float radius) {
  ClipInset(top, right, bottom, left, radius);
  moreExtra().clipSettings->percent = true;
  return this;
}

// The last mask set wins: each gradient setter replaces the mask kind and drops any mask layers,
// but leaves an inset alone.
node* node::MaskLinearGradient(const ui::LinearGradient& g) {
  clipping& c = ensureClipping(moreExtra().clipSettings);
  c.mask = kMaskLinear;
  c.linear = g;
  c.layers.clear();
  return this;
}

node* node::MaskRadialGradient(const ui::RadialGradient& g) {
  clipping& c = ensureClipping(moreExtra().clipSettings);
  c.mask = kMaskRadial;
  c.radial = g;
  c.layers.clear();
  return this;
}

node* node::MaskConicGradient(const ui::ConicGradient& g) {
  clipping& c = ensureClipping(moreExtra().clipSettings);
  c.mask = kMaskConic;
  c.conic = g;
  c.layers.clear();
  return this;
}

// Gives the element's clip in layout points, or an unset result when there is nothing to clip or
// the element is an inline child of text. A mask without an inset clips to the whole box.
selfClipRect selfClip(const node& e) {
  const clipping* c = e.extra().clipSettings.get();
  if (c == nullptr || !c->active()) return {};
  if (e.parent != nullptr && e.parent->kind == Kind::kText) return {};
  if (!c->insetSet) return {true, {e.x, e.y, e.w, e.h}, 0};
  auto [t, r, b, l] = c->inset;
  // Top and bottom are shares of the height, left and right of the width: 10 percent all round on
  // a 200 x 50 box gives 5 above and below and 20 at the sides.
  if (c->percent) {
    t *= e.h / 100;
    b *= e.h / 100;
    r *= e.w / 100;
    l *= e.w / 100;
  }
  // Insets that overlap give a size of zero, never a negative one.
  return {
      true, {e.x + l, e.y + t, std::max(e.w - l - r, 0.f), std::max(e.h - t - b, 0.f)}, c->radius};
}

// The element must have clip settings, as they are dereferenced unchecked.
void Painter::clipSelf(node& e) {
  selfClipRect sc = selfClip(e);
  const clipping& c = *e.extra().clipSettings;
  if (c.mask == kMaskLayers) {
    stages().maskLayers(*this, e, sc.r, sc.radius);
    return;
  }
  scene::Op op;
  op.Kind = scene::OpKind::kPushClip;
  // The gradient is set up while the op holds the full element box. The inset rectangle replaces
  // it only afterwards, so moving that line up would change what the gradient is given.
  op.Rect = snap(e.x, e.y, e.w, e.h);
  switch (c.mask) {
    case kMaskLinear:
      gradient(op, c.linear);
      break;
    case kMaskRadial:
      radial(op, c.radial.Stops, c.radial.Oklab, c.radial.Center, c.radial.Radius);
      break;
    case kMaskConic:
      conic(op, c.conic.Stops, c.conic.Oklab, c.conic.Center, c.conic.Angle);
      break;
    default:
      break;
  }
  op.Rect = snap(sc.r);
  float r = sc.radius * scale;
  op.Radii = {r, r, r, r};
  op.Continuous = true;
  clip = clip.Intersect(transformRect(transform, sc.r));
  add(std::move(op));
}

// Still pushes an op, so that the caller's pop has a partner.
void Painter::emptyClip() {
  clip = {0, 0, 0, 0};
  scene::Op op;
  op.Kind = scene::OpKind::kPushClip;
  add(std::move(op));
}

// Without a runtime f is not called at all. The flattened path is shared scratch, but it is
// finished with before f runs, so f may clip to another path inside.
void Painter::ClipPath(const Path& path, const std::function<void()>& f) {
  if (rt == nullptr) return;
  scene::Rect saved = clip;
  flatPath& fp = rt->masks.flat;
  path.flatten(fp, scale);
  pushPathClip(fp);
  f();
  scene::Op pop;
  pop.Kind = scene::OpKind::kPopClip;
  add(std::move(pop));
  clip = saved;
}

// Takes points in pixels and rounds them in place. Each way out pushes exactly one clip, which the
// caller must pop.
void Painter::pushPathClip(flatPath& paths) {
  if (paths.subpaths() == 0 || paths.pts.empty()) {
    emptyClip();
    return;
  }
  float minX = paths.pts[0].X, minY = paths.pts[0].Y;
  float maxX = minX, maxY = minY;
  for (const scene::Vec2& v : paths.pts) {
    minX = std::min(minX, v.X);
    minY = std::min(minY, v.Y);
    maxX = std::max(maxX, v.X);
    maxY = std::max(maxY, v.Y);
  }
  float ox = std::floor(minX);
  float oy = std::floor(minY);
  // Quarter-pixel points keep the cache key still under tiny motions.
  for (scene::Vec2& v : paths.pts) {
    // With ox at 10, both 10.30 and 10.20 become 10.25. A point moves by at most an eighth of a
    // pixel, which the one pixel border added below absorbs.
    v.X = ox + std::round((v.X - ox) * 4) / 4;
    v.Y = oy + std::round((v.Y - oy) * 4) / 4;
  }
  float x0 = ox - 1, y0 = oy - 1;
  float x1 = std::ceil(maxX) + 1, y1 = std::ceil(maxY) + 1;
  float s = scale;
  scene::Rect clipPx{clip.X * s, clip.Y * s, clip.W * s, clip.H * s};
  std::optional<std::array<float, 4>> limit;
  // The mask need only cover what the current clip shows. Under a transform that clip is first
  // mapped back into the path's space; without a usable inverse, or with perspective, the mask
  // keeps the path's full bounds.
  if (!transform.Set) {
    limit = pixelBounds(clipPx);
  } else {
    std::optional<scene::Affine> inverse = transform.Pixels(s).Inverse();
    if (inverse && !inverse->Perspective()) limit = pixelBounds(inverse->Bounds(clipPx));
  }
  if (limit) {
    x0 = std::max(x0, (*limit)[0]);
    y0 = std::max(y0, (*limit)[1]);
    x1 = std::min(x1, (*limit)[2]);
    y1 = std::min(y1, (*limit)[3]);
  }
  // All four edges are whole numbers, so the casts lose nothing. A wider mask is cut at its right
  // edge, a taller one at its bottom.
  auto w = static_cast<int>(std::min(x1 - x0, kMaxPathMask));
  auto h = static_cast<int>(std::min(y1 - y0, kMaxPathMask));
  if (w <= 0 || h <= 0) {
    emptyClip();
    return;
  }
  std::shared_ptr<scene::Image> img = clipMask(*rt, paths, w, h, x0, y0);
  // The tracked clip shrinks only to the mask's rectangle; the path's real shape lives in the
  // image.
  clip = clip.Intersect(transformRect(transform, {x0 / s, y0 / s, w / s, h / s}));
  scene::Op op;
  op.Kind = scene::OpKind::kPushClip;
  op.Rect = {x0, y0, static_cast<float>(w), static_cast<float>(h)};
  op.Image = std::move(img);
  op.Src = {0, 0, static_cast<float>(w), static_cast<float>(h)};
  add(std::move(op));
}

// Points are stored relative to the mask's origin, so a path moved by whole pixels can reuse its
// mask: 12.25 from 9 and 15.25 from 12 both store 3.25.
uint64_t clipMaskKey(std::string& bytes, const flatPath& paths, int w, int h, float ox, float oy) {
  bytes.clear();
  putInt(bytes, w);
  putInt(bytes, h);
  for (size_t i = 0; i < paths.subpaths(); i++) {
    for (const scene::Vec2& v : paths.subpath(i)) {
      putFloat(bytes, v.X - ox);
      putFloat(bytes, v.Y - oy);
    }
    bytes.push_back(kSubpathEnd);
  }
  if (paths.evenOdd) bytes.push_back(kEvenOddMark);
  return hashBytesSeeded(maskSeed(), bytes);
}

std::shared_ptr<scene::Image> clipMask(engine& rt, const flatPath& paths, int w, int h, float ox,
                                       float oy) {
  maskCache& m = rt.masks;
  uint64_t key = clipMaskKey(m.keyBytes, paths, w, h, ox, oy);
  if (std::shared_ptr<scene::Image> hit = keptMask(rt, key)) return hit;
  m.rasterizer.Reset(w, h);
  fillInto(m.rasterizer, paths, ox, oy);
  // The buffer is reused between masks, so the last one's coverage must be zeroed.
  m.coverage.assign(static_cast<size_t>(w) * h, 0);
  fillMask(m.rasterizer, paths, m.coverage, w);
  std::shared_ptr<scene::Image> img = alphaImage(w, h, m.coverage);
  keepMask(rt, key, img);
  return img;
}

std::shared_ptr<scene::Image> keptMask(engine& rt, uint64_t key) {
  auto& table = rt.masks.pathClips;
  auto hit = table.find(key);
  if (hit != table.end()) {
    hit->second.used = rt.paints;
    return hit->second.img;
  }
  // Old masks are dropped only on a miss. In paint 10 one last used in paint 9 stays, as it may
  // still be asked for, and one from paint 8 goes. Ops hold their own reference to the image.
  std::erase_if(table, [&](const auto& entry) { return entry.second.used + 1 < rt.paints; });
  return nullptr;
}

void keepMask(engine& rt, uint64_t key, std::shared_ptr<scene::Image> img) {
  rt.masks.pathClips[key] = {std::move(img), rt.paints};
}

}  // namespace orvo::ui
