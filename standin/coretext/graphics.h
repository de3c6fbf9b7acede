#pragma once

// Core Graphics as Core Text's users need it: colour spaces, bitmap contexts
// that glyphs are drawn into, and paths of glyph outlines (graphics.cpp).
// Private to this package: install.cpp binds the entry points.

#include <cstddef>
#include <cstdint>

#include "standin/coretext/objects.h"

namespace standin::coretext {

// One element as Core Graphics hands it to an applier: its points live in the path.
struct CGPathElement {
  int32_t type = 0;
  CGPoint* points = nullptr;
};
using CGPathApplierFunction = void (*)(void* info, const CGPathElement* element);

// Bitmap-info bits the stand-in honours: the alpha placement in the low five
// bits (1 premultiplied last, 7 alpha only), byte order in 0x7000.
inline constexpr uint32_t kAlphaMask = 0x1F;
inline constexpr uint32_t kAlphaOnly = 7;
inline constexpr uint32_t kAlphaPremultipliedLast = 1;

namespace abi {
Id CGColorSpaceCreateDeviceRGB();
Id CGColorSpaceCreateWithName(Id name);
void CGColorSpaceRelease(Id space);
Id CGBitmapContextCreate(void* data, size_t width, size_t height, size_t bitsPerComponent,
                         size_t bytesPerRow, Id space, uint32_t bitmapInfo);
void CGContextRelease(Id context);
void CGContextSetShouldAntialias(Id context, bool on);
void CGContextSetShouldSmoothFonts(Id context, bool on);
void CGContextSetAllowsFontSubpixelPositioning(Id context, bool on);
void CGContextSetShouldSubpixelPositionFonts(Id context, bool on);
void CGContextSetAllowsFontSubpixelQuantization(Id context, bool on);
void CGContextSetShouldSubpixelQuantizeFonts(Id context, bool on);
void CGContextScaleCTM(Id context, double sx, double sy);
void CGContextSetRGBFillColor(Id context, double r, double g, double b, double a);
void CGPathApply(Id path, void* info, CGPathApplierFunction function);
void CGPathRelease(Id path);
}  // namespace abi

}  // namespace standin::coretext
