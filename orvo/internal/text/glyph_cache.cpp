// The glyph cache: glyph lookup with its keys and subpixel placement,
// rasterising into the atlases, and the frame protocol's refusal bookkeeping.

#include "orvo/internal/text/glyph_cache.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <mutex>

#include "orvo/internal/scene/atlas.h"
#include "orvo/internal/scene/scene.h"
#include "orvo/internal/text/font.h"
#include "orvo/internal/text/system_data.h"

namespace orvo::text {
namespace detail {
namespace {

// Shifted copies of the seed go into each step, so the order in which fields are mixed affects the
// hash.
size_t mix(size_t seed, size_t value) {
  return seed ^ (value + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2));
}

}  // namespace

// Reduces a requested shade to one the font can use, so requests that end up equal share a cache
// entry. Shade 4 stays for a font that thickens, even an unshaded one; on a shaded font that does
// not thicken it drops to 3.
Shade shadeFor(const Font& font, Shade shade) {
  if (shade == 4 && font.thickens) return 4;
  if (!font.shaded) return 0;
  if (shade == 5) return 5;
  return std::min<Shade>(shade, 3);
}

size_t glyphKeyHash::operator()(const glyphKey& k) const {
  size_t h = std::hash<const void*>()(k.font);
  h = mix(h, k.id);
  h = mix(h, k.scale);
  h = mix(h, static_cast<size_t>(k.subX) | static_cast<size_t>(k.shade) << 8 |
                 static_cast<size_t>(k.subpixel) << 16);
  return mix(h, static_cast<size_t>(k.stroke) | static_cast<size_t>(k.shadow) << 16);
}

size_t placeKeyHash::operator()(const placeKey& k) const {
  return mix(mix(std::hash<const void*>()(k.font), k.scale), k.subpixel);
}

size_t runKeyHash::operator()(const runKey& k) const {
  return mix(std::hash<const void*>()(k.font), std::hash<std::string>()(k.key));
}

// Codes a scale in steps of 1/256, rounded, so 2.0 becomes 512 and nearly equal scales share a
// key. The negated test also sends NaN to 0, and the cap keeps the conversion within 32 bits.
uint32_t scaleCode(float scale) {
  if (!(scale > 0)) return 0;
  return static_cast<uint32_t>(std::min(256.0 * scale + 0.5, 4294967295.0));
}

// A width or blur that is not a number codes as none: the clamps would pass
// NaN on to the conversion.
uint16_t strokeCode(float width) {
  if (std::isnan(width)) return 1;
  // Sixteenths, rounded: 1.5 becomes 24. The lower bound is 1 because a code of 0 means no stroke
  // in SystemData::glyph.
  return static_cast<uint16_t>(std::clamp(16.0f * width + 0.5f, 1.0f, 2048.0f));
}

uint16_t shadowCode(float blur) {
  if (std::isnan(blur)) return 1;
  // The added 1 keeps a blur of zero apart from 0, which means no shadow. A blur of 2 becomes 33,
  // and glyph takes the 1 off again before dividing by 16.
  return static_cast<uint16_t>(std::clamp(16.0f * blur + 0.5f, 0.0f, 1024.0f) + 1);
}

placed placeOn(placement rule, float x) {
  placed p;
  p.n = std::max(rule.n, 1);
  // Subtracting the floor keeps the fraction positive for negative positions: -0.25 gives 0.75.
  double f = static_cast<double>(x) - std::floor(static_cast<double>(x));
  // A position that is no finite number has no fraction (f is NaN): it takes
  // the first step, as a whole number does.
  if (std::isnan(f)) f = 0;
  if (rule.round) {
    int s = static_cast<int>(std::floor(p.n * f + 0.5));
    if (s == p.n) {
      p.carry = 1;
      return p;
    }
    p.step = s;
    return p;
  }
  // For a tiny negative x the subtraction can round to exactly 1, which would give step n; the
  // minimum holds it to the last step.
  p.step = std::min(p.n - 1, static_cast<int>(f * p.n));
  return p;
}

// The engine's rule is cached by font, scale code and subpixel flag. The position is not part of
// the key, so the step is worked out on each call.
placed SystemData::place(const Font* font, bool subpixelOn, float scale, float x) {
  placeKey key{font, scaleCode(scale), subpixelOn};
  auto it = places.find(key);
  if (it == places.end()) {
    placement rule = engine().positions(font, scale, subpixelOn);
    rule.n = std::max(rule.n, 1);
    it = places.emplace(key, rule).first;
  }
  return placeOn(it->second, x);
}

// Serves a glyph image from the cache or rasterises it on a miss. It takes no lock itself; the
// System methods hold d_->mu around it.
GlyphImage SystemData::glyph(const Font* font, uint32_t id, Shade shade, bool subpixelAsked,
                             uint16_t stroke, uint16_t shadow, float scale, float x) {
  if (!font) return {};
  bool subpixelOn = subpixelAsked && subpixel;
  placed at = place(font, subpixelOn, scale, x);
  glyphKey key{font,
               id,
               scaleCode(scale),
               static_cast<uint8_t>(at.step),
               shadeFor(*font, shade),
               subpixelOn,
               stroke,
               shadow};
  if (auto hit = glyphs.find(key); hit != glyphs.end()) {
    hit->second.used = frame;
    GlyphImage image = hit->second.image;
    // The carry goes on the returned copy, never into the cache, since one entry serves both
    // cases: with four rounded steps, 10.9 is the image for 11.0 reached through a carry.
    image.Left += at.carry;
    return image;
  }
  // An atlas already refused this glyph, so it is not rasterised again until clearRefusals empties
  // the set.
  if (outGlyphs.contains(key)) return {};
  int failedBefore = failed;
  float subX = static_cast<float>(at.step) / static_cast<float>(at.n);
  GlyphImage image;
  if (stroke) {
    image = rasterizeStroke(font, id, scale, subX, key.shade, static_cast<float>(stroke) / 16);
  } else if (shadow) {
    image = rasterizeShadow(font, id, scale, subX, key.shade, static_cast<float>(shadow - 1) / 16);
  } else {
    image = rasterize(font, id, scale, subX, key.shade, subpixelOn);
  }
  // An unchanged count means no atlas refused, so even an empty image is cached as the answer. A
  // refusal is remembered in outGlyphs instead, as a later attempt may find room.
  if (failed == failedBefore) {
    glyphs[key] = atlasEntry{image, frame};
  } else {
    outGlyphs.insert(key);
  }
  image.Left += at.carry;
  return image;
}

GlyphImage SystemData::rasterize(const Font* font, uint32_t id, float scale, float subX,
                                 Shade shade, bool subpixelOn) {
  bitmap b = engine().glyph(font, id, scale, subX, shade, subpixelOn);
  // An empty or oversized bitmap returns without counting a refusal, so glyph caches it as nothing
  // to draw.
  if (b.w < 1 || b.w > kMaxBitmapSide || b.h < 1 || b.h > kMaxBitmapSide) return {};
  bool inColor = b.color || b.subpixel;
  int stride = inColor ? 4 * b.w : b.w;
  // An engine that hands back fewer bytes than its size promises gives no
  // image rather than a read past its buffer.
  if (b.pix.size() < static_cast<size_t>(stride) * static_cast<size_t>(b.h)) return {};
  scene::Atlas::Slot slot = alloc(inColor, b.w, b.h);
  // alloc has already recorded the refusal, which is how glyph tells this empty image from the
  // ones above.
  if (!slot.OK) return {};
  scene::Atlas& atlas = inColor ? *owner->ColorAtlas : *owner->MaskAtlas;
  atlas.Put(slot.X, slot.Y, b.w, b.h, b.pix, stride);
  return GlyphImage{.OK = true,
                    .Colored = b.color,
                    .Subpixel = b.subpixel,
                    .Thin = font->thin && !b.color,
                    .X = static_cast<uint16_t>(slot.X),
                    .Y = static_cast<uint16_t>(slot.Y),
                    .W = static_cast<uint16_t>(b.w),
                    .H = static_cast<uint16_t>(b.h),
                    .Left = static_cast<float>(b.left),
                    .Top = static_cast<float>(b.top)};
}

scene::Atlas::Slot SystemData::alloc(bool color, int w, int h) {
  scene::Atlas& atlas = color ? *owner->ColorAtlas : *owner->MaskAtlas;
  // An atlas nothing was written to yet is sized by its first request.
  if (atlas.Version() == 0) {
    // Grows until the glyph and one extra pixel fit on each axis, or until Grow reports that it
    // cannot.
    while ((atlas.W < w + 1 || atlas.H < h + 1) && atlas.Grow()) {
    }
  }
  scene::Atlas::Slot slot = atlas.Alloc(w, h);
  if (!slot.OK) refuse(color, w, h);
  return slot;
}

void SystemData::refuse(bool color, int w, int h) {
  int i = color ? 1 : 0;
  full[i] = true;
  // Adds up the area asked for, while wantSize keeps the largest sides. Refusing 10 x 20 and then
  // 30 x 5 gives 231 + 186 = 417, with sides 31 and 21.
  want[i] += static_cast<int64_t>(w + 1) * (h + 1);
  wantSize[i].first = std::max(wantSize[i].first, w + 1);
  wantSize[i].second = std::max(wantSize[i].second, h + 1);
  failed++;
}

// Forgets what was refused so that it can be tried again. The failed counter keeps running,
// because glyph only compares it before and after one attempt.
void SystemData::clearRefusals() {
  full = {};
  want = {};
  wantSize = {};
  outGlyphs.clear();
  outRuns.clear();
  outMasks.clear();
}

void SystemData::dropGlyphCaches() {
  // The counter is atomic, so GlyphEpoch can report the change without taking the lock.
  glyphEpoch++;
  glyphs.clear();
  places.clear();
  runs.clear();
}

}  // namespace detail

GlyphImage System::Glyph(const Font* font, uint32_t id, float scale, float x, Shade shade,
                         bool subpixel) {
  std::lock_guard lock(d_->mu);
  return d_->glyph(font, id, shade, subpixel, /*stroke=*/0, /*shadow=*/0, scale, x);
}

GlyphImage System::StrokeGlyph(const Font* font, uint32_t id, float scale, float x, Shade shade,
                               bool subpixel, float width) {
  std::lock_guard lock(d_->mu);
  return d_->glyph(font, id, shade, subpixel, detail::strokeCode(width), /*shadow=*/0, scale, x);
}

GlyphImage System::ShadowGlyph(const Font* font, uint32_t id, float scale, float x, Shade shade,
                               bool subpixel, float blur) {
  std::lock_guard lock(d_->mu);
  return d_->glyph(font, id, shade, subpixel, /*stroke=*/0, detail::shadowCode(blur), scale, x);
}

// Applies the same placement rule as Glyph, so the result is where the chosen image really sits:
// with four rounded steps, 10.3 gives 10.25 and 10.9 gives 11. Without a font x comes back
// unchanged.
float System::Origin(const Font* font, float scale, float x, bool subpixel) {
  if (!font) return x;
  std::lock_guard lock(d_->mu);
  detail::placed at = d_->place(font, subpixel && d_->subpixel, scale, x);
  return std::floor(x) + at.carry + static_cast<float>(at.step) / static_cast<float>(at.n);
}

float System::Baseline(float y) {
  std::lock_guard lock(d_->mu);
  return d_->engine().baseline(y);
}

scene::TextParams System::TextParams() {
  std::lock_guard lock(d_->mu);
  auto [params, subpixel] = d_->engine().textParams();
  // The glyph and placement keys carry the subpixel flag, so a switch needs no clearing here, only
  // a new epoch.
  if (subpixel != d_->subpixel) d_->glyphEpoch++;
  d_->subpixel = subpixel;
  return params;
}

uint64_t System::GlyphEpoch() { return d_->glyphEpoch.load(std::memory_order_acquire); }

void System::BeginFrame() {
  std::lock_guard lock(d_->mu);
  MaskAtlas->ResetTransient();
  d_->transient.clear();
  // Glyphs refused in the last frame get another attempt in this one.
  d_->clearRefusals();
  d_->rooms = 0;
}

bool System::Full() {
  std::lock_guard lock(d_->mu);
  // Index 0 is the mask atlas and index 1 the colour atlas, as refuse sets them.
  return d_->full[0] || d_->full[1];
}

}  // namespace orvo::text
