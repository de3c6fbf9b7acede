/*
 * Paints rectangles, text and images into one array of pixels in memory, clipped at its edges.
 * Text and Image work out a place, colour and alpha for each pixel and leave clipping and mixing
 * to blend, while Fill overwrites what is there. Drawing and measuring text share one walk over
 * the glyphs, so both give the same advance. That walk takes the font lock for each character,
 * since a FreeType face keeps its size and loaded glyph as shared state.
 */
#include "standin/appkit/strip_canvas.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "base/utf8.h"
#include "standin/coretext/face.h"

namespace standin::appkit {
namespace {

using coretext::Face;

// The face that draws c: the default sans-serif one, else a fallback; null
// when no installed face has it.
std::shared_ptr<Face> faceFor(char32_t c) {
  static std::shared_ptr<Face> plain = coretext::MatchFace("sans-serif", 400, false, false);
  if (plain != nullptr && plain->HasGlyph(c)) return plain;
  std::shared_ptr<Face> other = coretext::FallbackFace(c, 400, false);
  // With no fallback the plain face is used all the same, and draws its missing-glyph shape.
  return other != nullptr ? other : plain;
}

// Calls fn(face, glyph slot, pen x) for each rendered glyph of text, holding
// the font lock; answers the advance.
template <class F>
int eachGlyph(std::string_view text, double size, F fn) {
  int pen = 0;
  while (!text.empty()) {
    base::DecodedRune r = base::DecodeRune(text);
    text.remove_prefix(static_cast<size_t>(r.width));
    std::shared_ptr<Face> face = faceFor(r.rune);
    if (face == nullptr) continue;
    // Held through fn as well: the glyph slot's bitmap is overwritten by the next load on this
    // face.
    std::lock_guard lock(coretext::FreetypeLock());
    FT_Face ft = face->ft;
    // A transform stays on the face, so one set by an earlier user would slant or scale this text.
    FT_Set_Transform(ft, nullptr, nullptr);
    // FreeType takes sizes in 1/64 points, and at 72 dpi a point is a pixel: size 13 becomes 832.
    if (FT_Set_Char_Size(ft, 0, static_cast<FT_F26Dot6>(std::lround(size * 64)), 72, 72) != 0) {
      continue;
    }
    FT_UInt glyph = FT_Get_Char_Index(ft, r.rune);
    // A glyph that fails to load is left out and takes no space.
    if (FT_Load_Glyph(ft, glyph, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0) continue;
    fn(ft->glyph, pen);
    // Rounded for each glyph, so every one starts on a whole pixel: an advance of 467 is 7.3
    // pixels and moves the pen by 7.
    pen += static_cast<int>(std::lround(ft->glyph->advance.x / 64.0));
  }
  return pen;
}

}  // namespace

// Sizes below 1 become 1, so there is at least one pixel.
StripCanvas::StripCanvas(int width, int height, std::uint32_t colour)
    : width_(std::max(width, 1)),
      height_(std::max(height, 1)),
      px_(static_cast<size_t>(width_) * static_cast<size_t>(height_), colour) {}

void StripCanvas::Fill(int x, int y, int width, int height, std::uint32_t colour) {
  // Clips to the canvas: x -5 with width 10 fills columns 0 to 4.
  for (int row = std::max(y, 0); row < std::min(y + height, height_); ++row) {
    for (int col = std::max(x, 0); col < std::min(x + width, width_); ++col) {
      px_[static_cast<size_t>(row) * static_cast<size_t>(width_) + static_cast<size_t>(col)] =
          colour;
    }
  }
}

// Mixes each of the three colour bytes by alpha out of 255: 255 over 0 at alpha 128 gives 128. The
// top byte of the result is 0.
void StripCanvas::blend(int x, int y, std::uint32_t colour, int alpha) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_ || alpha <= 0) return;
  std::uint32_t& d =
      px_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)];
  std::uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    int s = static_cast<int>((colour >> shift) & 0xFF);
    int b = static_cast<int>((d >> shift) & 0xFF);
    out |= static_cast<std::uint32_t>((s * alpha + b * (255 - alpha)) / 255) << shift;
  }
  d = out;
}

int StripCanvas::Text(int x, int y, std::string_view text, double size, std::uint32_t colour) {
  return eachGlyph(text, size, [&](FT_GlyphSlot slot, int pen) {
    const FT_Bitmap& bm = slot->bitmap;
    if (bm.pixel_mode != FT_PIXEL_MODE_GRAY) return;
    for (unsigned row = 0; row < bm.rows; ++row) {
      for (unsigned col = 0; col < bm.width; ++col) {
        // The row is cast to a signed type because a bitmap's pitch can be negative. The grey
        // value serves as alpha.
        int alpha = bm.buffer[static_cast<std::ptrdiff_t>(row) * bm.pitch + col];
        blend(x + pen + slot->bitmap_left + static_cast<int>(col),
              y - slot->bitmap_top + static_cast<int>(row), colour, alpha);
      }
    }
  });
}

int StripCanvas::TextWidth(std::string_view text, double size) {
  return eachGlyph(text, size, [](FT_GlyphSlot, int) {});
}

void StripCanvas::Image(int x, int y, int boxWidth, int boxHeight, const std::uint8_t* rgba, int w,
                        int h, bool isTemplate, std::uint32_t colour) {
  if (w <= 0 || h <= 0 || boxWidth <= 0 || boxHeight <= 0) return;
  for (int row = 0; row < boxHeight; ++row) {
    // Takes the nearest source row without smoothing: for 32 rows in a box of 16, row 5 reads
    // source row 10.
    int sy = std::min(h - 1, row * h / boxHeight);
    for (int col = 0; col < boxWidth; ++col) {
      int sx = std::min(w - 1, col * w / boxWidth);
      const std::uint8_t* s =
          rgba + (static_cast<size_t>(sy) * static_cast<size_t>(w) + static_cast<size_t>(sx)) * 4;
      std::uint32_t c =
          isTemplate ? colour : std::uint32_t{s[0]} << 16 | std::uint32_t{s[1]} << 8 | s[2];
      blend(x + col, y + row, c, s[3]);
    }
  }
}

}  // namespace standin::appkit
