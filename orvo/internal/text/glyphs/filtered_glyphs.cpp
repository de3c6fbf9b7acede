// Stroked and shadowed glyphs: the plain glyph as the engine rasterises it,
// run through a filter of glyph_filters.h, kept in the mask atlas like any
// glyph.

#include "orvo/internal/scene/atlas.h"
#include "orvo/internal/text/font.h"
#include "orvo/internal/text/glyphs/glyph_filters.h"
#include "orvo/internal/text/system_data.h"

namespace orvo::text::detail {
namespace {

bool fits(const bitmap& b, int limit) {
  return b.w >= 1 && b.w <= limit && b.h >= 1 && b.h <= limit;
}

// Whether a glyph grown by a filter on every side stays within the limit; a
// result that would not is refused before the filter runs.
bool fitsGrown(const bitmap& b, int growth, int limit) {
  return b.w + 2 * growth <= limit && b.h + 2 * growth <= limit;
}

}  // namespace

GlyphImage SystemData::rasterizeStroke(const Font* font, uint32_t id, float scale, float subX,
                                       Shade shade, float width) {
  bitmap plain = engine().glyph(font, id, scale, subX, shade, /*subpixel=*/false);
  if (!fits(plain, kMaxBitmapSide) || !fitsGrown(plain, strokeGrowth(width / 2), kMaxBitmapSide)) {
    return {};
  }
  return placeFiltered(strokeBitmap(plain, width / 2));
}

GlyphImage SystemData::rasterizeShadow(const Font* font, uint32_t id, float scale, float subX,
                                       Shade shade, float blur) {
  bitmap plain = engine().glyph(font, id, scale, subX, shade, /*subpixel=*/false);
  if (!fits(plain, kMaxBitmapSide) || !fitsGrown(plain, blurGrowth(blur), kMaxBitmapSide)) {
    return {};
  }
  return placeFiltered(blurBitmap(plain, blur));
}

GlyphImage SystemData::placeFiltered(const bitmap& mask) {
  if (!fits(mask, kMaxBitmapSide)) return {};
  scene::Atlas::Slot slot = alloc(/*color=*/false, mask.w, mask.h);
  if (!slot.OK) return {};
  owner->MaskAtlas->Put(slot.X, slot.Y, mask.w, mask.h, mask.pix, mask.w);
  return GlyphImage{.OK = true,
                    .X = static_cast<uint16_t>(slot.X),
                    .Y = static_cast<uint16_t>(slot.Y),
                    .W = static_cast<uint16_t>(mask.w),
                    .H = static_cast<uint16_t>(mask.h),
                    .Left = static_cast<float>(mask.left),
                    .Top = static_cast<float>(mask.top)};
}

}  // namespace orvo::text::detail
