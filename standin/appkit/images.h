#pragma once

// Core Graphics images as software frames reach the screen: a data provider
// holds a CFData, an image of 32-bit pixels reads its rows from a provider,
// and a layer whose contents is such an image shows it in its window's X
// window (scaled down by the layer's contentsScale to the X display's one
// pixel per point) when the window is on a display. A sublayer's image goes
// where its frame puts it in the view's layer, so a part of a picture can be
// replaced by a small layer over it.
//
// Thread contract: main thread; images are immutable once made.

#include <cstdint>
#include <span>
#include <vector>

#include "standin/appkit/x11_display.h"
#include "standin/darwin/object.h"

namespace standin::appkit {

using darwin::Id;
using darwin::Word;

class ImageObject : public darwin::Object {
 public:
  ~ImageObject();
  std::size_t width = 0;
  std::size_t height = 0;
  std::size_t bitsPerComponent = 0;
  std::size_t bitsPerPixel = 0;
  std::size_t bytesPerRow = 0;
  std::uint32_t bitmapInfo = 0;
  Id provider = 0;  // retained
  // The provider's bytes (bytesPerRow * height of them).
  std::span<const std::uint8_t> Bytes() const;
};

// Shows a layer's contents in its view's window when the window is on an X
// display; nothing otherwise, or when the contents is not an image.
void PresentLayerContents(Id layer);
// Shows every layer-backed view's contents in a window again (after the X
// server lost the window's pixels).
void RepaintWindow(Id window);
// Tests: while recording, the places (X window points from its top-left) that
// layer images were shown at, with a display or without, are kept: what a
// frame costs the X connection. TakePresented returns and forgets them.
void RecordPresented(bool on);
std::vector<XRect> TakePresented();

void DefineImages(darwin::Runtime& rt);

namespace abi {
Id CGDataProviderCreateWithCFData(Id data);
void CGDataProviderRelease(Id provider);
Id CGImageCreate(std::size_t width, std::size_t height, std::size_t bitsPerComponent,
                 std::size_t bitsPerPixel, std::size_t bytesPerRow, Id space,
                 std::uint32_t bitmapInfo, Id provider, const double* decode, bool interpolate,
                 std::int32_t intent);
void CGImageRelease(Id image);
}  // namespace abi

}  // namespace standin::appkit
