// Glyph outlines, bounds and drawing: the parts of Core Text and Core
// Graphics that turn a glyph of a font into a path or into pixels, on
// FreeType.

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <limits>

#include "standin/coretext/face.h"
#include "standin/coretext/fonts.h"
#include "standin/coretext/graphics.h"
#include "standin/darwin/message.h"

namespace standin::coretext {
namespace {

using darwin::ObjectAs;

// State passed through FreeType's outline callbacks: where elements go, whether a contour is still
// unclosed, and how to map points. Element types are 0 move, 1 line, 2 quadratic curve, 3 cubic
// curve and 4 close.
struct OutlineWalk {
  std::vector<PathElement>* out = nullptr;
  bool open = false;
  double s = 1;
  CGAffineTransform m;

  CGPoint Map(const FT_Vector* v) const {
    // Scaling to points comes before the matrix, so tx and ty are in points and are not scaled by
    // s.
    double x = v->x * s;
    double y = v->y * s;
    return CGPoint{m.a * x + m.c * y + m.tx, m.b * x + m.d * y + m.ty};
  }
};

int moveTo(const FT_Vector* to, void* user) {
  auto* w = static_cast<OutlineWalk*>(user);
  // FreeType does not announce the end of a contour, so each new one closes the one before;
  // outline closes the last. Returning 0 from a callback lets the walk go on.
  if (w->open) w->out->push_back(PathElement{4, {}});
  w->out->push_back(PathElement{0, {w->Map(to)}});
  w->open = true;
  return 0;
}

int lineTo(const FT_Vector* to, void* user) {
  auto* w = static_cast<OutlineWalk*>(user);
  w->out->push_back(PathElement{1, {w->Map(to)}});
  return 0;
}

int conicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
  auto* w = static_cast<OutlineWalk*>(user);
  w->out->push_back(PathElement{2, {w->Map(control), w->Map(to)}});
  return 0;
}

int cubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  auto* w = static_cast<OutlineWalk*>(user);
  w->out->push_back(PathElement{3, {w->Map(c1), w->Map(c2), w->Map(to)}});
  return 0;
}

// The outline of a glyph in points (y up) through the font's matrix and an
// extra transform; false when the glyph cannot be loaded.
bool outline(const FontObject& font, uint16_t glyph, const CGAffineTransform& extra,
             std::vector<PathElement>& out) {
  // Multiplies the two transforms into one. With a font tx of 10 and an extra transform that
  // doubles x and adds 3, the result's tx is 10 * 2 + 3 = 23.
  const CGAffineTransform& f = font.matrix;
  // extra after the font's matrix.
  CGAffineTransform m{f.a * extra.a + f.b * extra.c,
                      f.a * extra.b + f.b * extra.d,
                      f.c * extra.a + f.d * extra.c,
                      f.c * extra.b + f.d * extra.d,
                      f.tx * extra.a + f.ty * extra.c + extra.tx,
                      f.tx * extra.b + f.ty * extra.d + extra.ty};
  // Held until the walk ends, because the glyph slot belongs to the shared face and the next load
  // overwrites it. Callers must not already hold this lock, as the mutex is not recursive.
  std::lock_guard lock(FreetypeLock());
  FT_Face ft = font.face->ft;
  FT_Set_Transform(ft, nullptr, nullptr);
  // Unscaled loading gives font units whatever pixel size CTFontDrawGlyphs last set on the face,
  // which is what the walk's scale expects.
  if (FT_Load_Glyph(ft, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
    return false;
  if (ft->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return false;
  OutlineWalk walk{&out, false, font.Scale(), m};
  FT_Outline_Funcs funcs{&moveTo, &lineTo, &conicTo, &cubicTo, 0, 0};
  if (FT_Outline_Decompose(&ft->glyph->outline, &funcs, &walk) != 0) return false;
  // A glyph without contours, such as a space, opens nothing and succeeds with an empty path.
  if (walk.open) out.push_back(PathElement{4, {}});
  return true;
}

int pointCount(int32_t type) {
  switch (type) {
    case 0:
    case 1:
      return 1;
    case 2:
      return 2;
    case 3:
      return 3;
    default:
      return 0;
  }
}

CGRect bounds(const std::vector<PathElement>& path) {
  // Starting from inverted infinities lets the first point set all four edges. A path without
  // points leaves x0 above x1 and gives the zero rectangle. Control points count too, so the box
  // can reach beyond the curve itself.
  double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
  for (const PathElement& e : path) {
    for (int i = 0; i < pointCount(e.type); i++) {
      x0 = std::min(x0, e.points[i].x);
      x1 = std::max(x1, e.points[i].x);
      y0 = std::min(y0, e.points[i].y);
      y1 = std::max(y1, e.points[i].y);
    }
  }
  if (x0 > x1) return CGRect{};
  return CGRect{{x0, y0}, {x1 - x0, y1 - y0}};
}

CGRect unionOf(const CGRect& a, const CGRect& b) {
  // A rectangle with neither width nor height is ignored, so blank glyphs do not pull the union
  // towards the origin. One that is flat in a single direction still counts.
  if (a.size.width <= 0 && a.size.height <= 0) return b;
  if (b.size.width <= 0 && b.size.height <= 0) return a;
  double x0 = std::min(a.origin.x, b.origin.x), y0 = std::min(a.origin.y, b.origin.y);
  double x1 = std::max(a.origin.x + a.size.width, b.origin.x + b.size.width);
  double y1 = std::max(a.origin.y + a.size.height, b.origin.y + b.size.height);
  return CGRect{{x0, y0}, {x1 - x0, y1 - y0}};
}

// Source-over of one pixel's coverage (0..1, with premultiplied colour for
// coloured sources) into the context.
void blend(ContextObject& c, size_t x, size_t row, double cover, const double* color) {
  uint8_t* p = c.data + row * c.bytesPerRow + x * (c.rgba ? 4 : 1);
  auto mix = [](uint8_t dst, double src, double a) {
    // The source is already multiplied by its coverage, so only the destination is weighted.
    // Half-covered red over white gives 127.5 + 127.5 = 255 for red and 0 + 127.5, rounded to 128,
    // for green and blue.
    return static_cast<uint8_t>(std::lround(std::clamp(src * 255 + dst * (1 - a), 0.0, 255.0)));
  };
  // A context without colour has one byte per pixel, which accumulates coverage alone; the colour
  // is not read.
  if (!c.rgba) {
    p[0] = mix(p[0], cover, cover);
    return;
  }
  for (int k = 0; k < 3; k++) p[k] = mix(p[k], color[k], cover);
  p[3] = mix(p[3], cover, cover);
}

void drawBitmap(ContextObject& c, const FT_Bitmap& bm, long left, long top) {
  for (unsigned y = 0; y < bm.rows; y++) {
    long row = top + static_cast<long>(y);
    // Rows and columns are signed so that glyphs hanging over the top or left edge are clipped
    // here, before the conversion to size_t.
    if (row < 0 || row >= static_cast<long>(c.height)) continue;
    const uint8_t* src = bm.buffer + static_cast<long>(y) * bm.pitch;
    for (unsigned x = 0; x < bm.width; x++) {
      long col = left + static_cast<long>(x);
      if (col < 0 || col >= static_cast<long>(c.width)) continue;
      double color[3];
      double cover = 0;
      switch (bm.pixel_mode) {
        case FT_PIXEL_MODE_GRAY:
          cover = src[x] / 255.0 * c.fill[3];
          for (int k = 0; k < 3; k++) color[k] = c.fill[k] * cover;
          break;
        case FT_PIXEL_MODE_MONO:
          // One-bit rows store the leftmost pixel in the highest bit: x = 10 reads byte 1, bit 5.
          cover = ((src[x / 8] >> (7 - x % 8)) & 1) * c.fill[3];
          for (int k = 0; k < 3; k++) color[k] = c.fill[k] * cover;
          break;
        case FT_PIXEL_MODE_BGRA:
          // Colour glyphs bring their own colours, already multiplied by alpha and in blue, green,
          // red order, so the fill colour is not used and the channels are swapped.
          cover = src[4 * x + 3] / 255.0;
          color[0] = src[4 * x + 2] / 255.0;
          color[1] = src[4 * x + 1] / 255.0;
          color[2] = src[4 * x] / 255.0;
          break;
        default:
          return;
      }
      if (cover > 0) blend(c, static_cast<size_t>(col), static_cast<size_t>(row), cover, color);
    }
  }
}

}  // namespace

namespace abi {

Id CTFontCreatePathForGlyph(Id font, uint16_t glyph, const CGAffineTransform* transform) {
  std::vector<PathElement> elements;
  if (!outline(ObjectAs<FontObject>(font), glyph, transform ? *transform : CGAffineTransform{},
               elements)) {
    return 0;
  }
  auto& path = darwin::Make<PathObject>(ClassOf("CGPath"));
  path.elements = std::move(elements);
  return path.AsId();
}

CGRect CTFontGetBoundingRectsForGlyphs(Id font, uint32_t, const uint16_t* glyphs, CGRect* rects,
                                       CFIndex count) {
  CGRect all;
  const auto& f = ObjectAs<FontObject>(font);
  for (CFIndex i = 0; i < count; i++) {
    std::vector<PathElement> path;
    CGRect r = outline(f, glyphs[i], CGAffineTransform{}, path) ? bounds(path) : CGRect{};
    // The caller may pass null to get only the union. Each box is relative to its own glyph's
    // origin, as no advances are added, and a glyph that cannot be loaded gets a zero box.
    if (rects != nullptr) rects[i] = r;
    all = unionOf(all, r);
  }
  return all;
}

void CTFontDrawGlyphs(Id font, const uint16_t* glyphs, const CGPoint* positions, size_t count,
                      Id context) {
  const auto& f = ObjectAs<FontObject>(font);
  auto& c = ObjectAs<ContextObject>(context);
  double scale = c.scaleY;
  double pixels = f.size * scale;
  if (pixels <= 0) return;
  // Size, transform and glyph slot are all state of the shared face, so the lock covers the whole
  // loop.
  std::lock_guard lock(FreetypeLock());
  FT_Face ft = f.face->ft;
  // FreeType takes sizes in 64ths of a point, and at 72 dpi a point is a pixel: 12 points at scale
  // 2 is 24 pixels, passed as 1536.
  if (FT_Set_Char_Size(ft, 0, static_cast<FT_F26Dot6>(std::lround(pixels * 64)), 72, 72) != 0)
    return;
  // FreeType's matrix is in 16.16 fixed point and ordered xx, xy, yx, yy, which is why c comes
  // before b.
  FT_Matrix m{static_cast<FT_Fixed>(std::lround(f.matrix.a * 65536)),
              static_cast<FT_Fixed>(std::lround(f.matrix.c * 65536)),
              static_cast<FT_Fixed>(std::lround(f.matrix.b * 65536)),
              static_cast<FT_Fixed>(std::lround(f.matrix.d * 65536))};
  for (size_t i = 0; i < count; i++) {
    double dx = positions[i].x * c.scaleX;
    double dy = positions[i].y * c.scaleY;
    // The whole pixels place the bitmap and the fraction shifts the outline before rendering. A dx
    // of 10.25 gives 10 and 16/64; floor keeps the fraction positive for negative positions, so
    // -0.25 gives -1 and 48/64.
    double ix = std::floor(dx);
    double iy = std::floor(dy);
    FT_Vector delta{static_cast<FT_Pos>(std::lround((dx - ix) * 64)),
                    static_cast<FT_Pos>(std::lround((dy - iy) * 64))};
    FT_Set_Transform(ft, &m, &delta);
    FT_Int32 flags = FT_LOAD_NO_HINTING | (c.rgba ? FT_LOAD_COLOR : 0);
    if (FT_Load_Glyph(ft, glyphs[i], flags) != 0) continue;
    FT_Render_Mode mode = c.antialias ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO;
    // Glyphs loaded as bitmaps are already pixels and skip rendering. A glyph that fails to load
    // or render is left out, and the rest are still drawn.
    if (ft->glyph->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(ft->glyph, mode) != 0)
      continue;
    // Rows count down from the top while y counts up from the bottom.
    long left = static_cast<long>(ix) + ft->glyph->bitmap_left;
    // In a context 100 rows high, a baseline at 20 with a bitmap top 12 above it starts at row 100
    // - 32 = 68.
    long top = static_cast<long>(c.height) - (static_cast<long>(iy) + ft->glyph->bitmap_top);
    drawBitmap(c, ft->glyph->bitmap, left, top);
  }
  // Clears the transform so that later users of the shared face do not inherit this font's matrix
  // and offset.
  FT_Set_Transform(ft, nullptr, nullptr);
}

}  // namespace abi
}  // namespace standin::coretext
