#pragma once

// A small software canvas for what the stand-in draws itself on an X display:
// the menu-bar strip, its pop-up menus and notification banners. Pixels are
// 32-bit blue, green, red, x (the X server's TrueColor layout); text comes
// from the installed fonts through FreeType, one glyph after another (menu
// titles need no shaping), with fallback faces for characters the default
// face lacks.
//
// Thread contract: one canvas per thread; text drawing holds the font lock.

#include <cstdint>
#include <string_view>
#include <vector>

namespace standin::appkit {

class StripCanvas {
 public:
  StripCanvas(int width, int height, std::uint32_t colour);

  int Width() const { return width_; }
  int Height() const { return height_; }
  // Rows top to bottom, Width() pixels each.
  const std::uint8_t* Bytes() const { return reinterpret_cast<const std::uint8_t*>(px_.data()); }

  void Fill(int x, int y, int width, int height, std::uint32_t colour);
  // Draws text with its baseline at y, starting at x, in pixels of size;
  // answers the advance (what TextWidth answers).
  int Text(int x, int y, std::string_view text, double size, std::uint32_t colour);
  // Straight-alpha RGBA rows of w by h, scaled into the box; a template image
  // takes colour and keeps its alpha, as the menu bar tints template images.
  void Image(int x, int y, int boxWidth, int boxHeight, const std::uint8_t* rgba, int w, int h,
             bool isTemplate, std::uint32_t colour);

  static int TextWidth(std::string_view text, double size);

 private:
  void blend(int x, int y, std::uint32_t colour, int alpha);

  int width_;
  int height_;
  std::vector<std::uint32_t> px_;
};

}  // namespace standin::appkit
