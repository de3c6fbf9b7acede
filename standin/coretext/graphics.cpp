/*
 * Makes the colour spaces and bitmap contexts that glyph drawing needs, and walks glyph outlines.
 * A context is only a record: creation checks the pixel layout and keeps the caller's buffer
 * pointer, and the setters then change its scale, fill and antialias flag, so no pixel is written
 * here. What a create call returns is owned by the caller and given up through the matching
 * release call.
 */
#include "standin/coretext/graphics.h"

#include "standin/darwin/foundation.h"
#include "standin/darwin/message.h"

namespace standin::coretext {

using darwin::ObjectAs;
using darwin::Send;

namespace abi {

Id CGColorSpaceCreateDeviceRGB() {
  auto& space = darwin::Make<ColorSpaceObject>(ClassOf("CGColorSpace"));
  space.name = "kCGColorSpaceDeviceRGB";
  return space.AsId();
}

Id CGColorSpaceCreateWithName(Id name) {
  auto& space = darwin::Make<ColorSpaceObject>(ClassOf("CGColorSpace"));
  space.name = StringText(name);
  return space.AsId();
}

void CGColorSpaceRelease(Id space) {
  if (space != 0) Send<void>(space, "release");
}

// Eight bits a component only; the caller's buffer is drawn into in place.
Id CGBitmapContextCreate(void* data, size_t width, size_t height, size_t bitsPerComponent,
                         size_t bytesPerRow, Id space, uint32_t bitmapInfo) {
  if (data == nullptr || width == 0 || height == 0 || bitsPerComponent != 8) return 0;
  // The colour space's presence alone picks the layout: four bytes a pixel with one, a single
  // alpha byte without.
  bool rgba = space != 0;
  uint32_t alpha = bitmapInfo & kAlphaMask;
  if (rgba ? alpha != kAlphaPremultipliedLast : alpha != kAlphaOnly) return 0;
  // Rows may be padded but not short: 10 pixels need at least 40 bytes with colour, 10 without.
  if (bytesPerRow < width * (rgba ? 4 : 1)) return 0;
  auto& c = darwin::Make<ContextObject>(ClassOf("CGContext"));
  c.data = static_cast<uint8_t*>(data);
  c.width = width;
  c.height = height;
  c.bytesPerRow = bytesPerRow;
  c.rgba = rgba;
  return c.AsId();
}

void CGContextRelease(Id context) {
  if (context != 0) Send<void>(context, "release");
}

void CGContextSetShouldAntialias(Id context, bool on) {
  ObjectAs<ContextObject>(context).antialias = on;
}

// FreeType's grey rendering is the only smoothing there is here, and glyphs
// are always placed at their exact subpixel position.
void CGContextSetShouldSmoothFonts(Id, bool) {}
void CGContextSetAllowsFontSubpixelPositioning(Id, bool) {}
void CGContextSetShouldSubpixelPositionFonts(Id, bool) {}
void CGContextSetAllowsFontSubpixelQuantization(Id, bool) {}
void CGContextSetShouldSubpixelQuantizeFonts(Id, bool) {}

void CGContextScaleCTM(Id context, double sx, double sy) {
  auto& c = ObjectAs<ContextObject>(context);
  // Scales multiply: two calls with 2 leave 4.
  c.scaleX *= sx;
  c.scaleY *= sy;
}

void CGContextSetRGBFillColor(Id context, double r, double g, double b, double a) {
  auto& c = ObjectAs<ContextObject>(context);
  c.fill[0] = r;
  c.fill[1] = g;
  c.fill[2] = b;
  c.fill[3] = a;
}

void CGPathApply(Id path, void* info, CGPathApplierFunction function) {
  if (path == 0 || function == nullptr) return;
  for (PathElement& e : ObjectAs<PathObject>(path).elements) {
    // The element lasts for one call and its points are the path's own, so an applier copies what
    // it keeps.
    CGPathElement element{e.type, e.points};
    function(info, &element);
  }
}

void CGPathRelease(Id path) {
  if (path != 0) Send<void>(path, "release");
}

}  // namespace abi
}  // namespace standin::coretext
