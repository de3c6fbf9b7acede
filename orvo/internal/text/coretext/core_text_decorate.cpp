// Where the Core Text engine's fonts put underlines and strikethroughs, and
// where their glyphs have ink; the line geometry is line_decoration's.

#include <cmath>

#include "orvo/internal/text/coretext/core_text_engine.h"

namespace orvo::text::coretext {
namespace {

int16_t bigEndian16(const uint8_t* p) { return static_cast<int16_t>((p[0] << 8) | p[1]); }

}  // namespace

std::vector<Stroke> coreText::decorate(const decoRange& r) { return decorateLine(r, *this); }

// Snapped to whole or half points so that the line renders crisply, and kept
// clear of the baseline and within the descent.
decoPlace coreText::underline(const Font& font) {
  if (font.native == nullptr) return {};
  ct::cfRef f = font.native;
  double pos = c_.CTFontGetUnderlinePosition(f);
  double thick = c_.CTFontGetUnderlineThickness(f);
  double asc = c_.CTFontGetAscent(f);
  double desc = c_.CTFontGetDescent(f);
  double d = desc >= 2 ? desc : (asc + desc) / 4;
  double e = std::min(5.363699102829537 * d, asc + desc);
  double p = pos < 0 ? -pos : 0.08805546253922189 * e;
  double t = thick;
  if (d >= 2 && thick > 0.35) {
    t = std::ceil(thick);
    if (d <= t || (d <= 4 && t >= 3) || (d <= 2.5 && t >= 2)) t -= 1;
    p = std::fmod(t, 2) == 1 ? std::floor(p) + 0.5 : std::floor(p + 0.5);
    if (p < 1.5 || (p == 1.5 && d > 4)) p += 1;
  }
  if (d > 0) p = std::min(p, std::floor(d) - t / 2);
  p = std::max(p, std::ceil(thick) + t / 2);
  if (t <= 0) t = 0.044027731269610945 * e;
  return decoPlace{static_cast<float>(p), static_cast<float>(t)};
}

// Half the x-height, or the OS/2 table's strikeout when the font has no
// x-height.
decoPlace coreText::strikethrough(const Font& font) {
  if (font.native == nullptr) return {};
  ct::cfRef f = font.native;
  double pos = c_.CTFontGetXHeight(f) / 2;
  double thick = c_.CTFontGetUnderlineThickness(f);
  if (pos <= 0) {
    constexpr uint32_t kOS2 = 0x4F532F32;  // "OS/2"
    if (ct::cfRef table = c_.CTFontCopyTable(f, kOS2, 0)) {
      if (c_.CFDataGetLength(table) >= 30) {
        const uint8_t* p = c_.CFDataGetBytePtr(table);
        double size = bigEndian16(p + 26);
        double position = bigEndian16(p + 28);
        uint32_t units = c_.CTFontGetUnitsPerEm(f);
        double k = c_.CTFontGetSize(f) / (units == 0 ? 1 : units);
        pos = (position - size / 2) * k;
        thick = size * k;
      }
      c_.CFRelease(table);
    }
  }
  if (pos > 1 && thick > 0.35) {
    thick = std::ceil(thick);
    pos = std::fmod(thick, 2) == 1 ? std::floor(pos) + 0.5 : std::floor(pos + 0.5);
  }
  return decoPlace{static_cast<float>(pos), static_cast<float>(thick)};
}

inkExtent coreText::inkInBand(const Font& font, uint32_t glyph, float lo, float hi) {
  return bands_.inBand(&font, glyph, lo, hi, [&] { return glyphOutline(&font, glyph); });
}

}  // namespace orvo::text::coretext
