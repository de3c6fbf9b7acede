/*
 * Creates images from decoded pictures, raw pixels or as canvases, and manages their pixel storage
 * and version. The factories clamp negative sizes to 0 before constructing, and the pixel-backed
 * ones leave Pix at exactly 4 bytes a pixel. An owner may empty Pix after an upload; Pixels then
 * fetches the content again through Restore.
 */
#include "orvo/internal/scene/image.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <utility>

#include "orvo/internal/scene/scene.h"

namespace orvo::scene {
namespace {

// Canvases and pictures draw ids from this one counter; the first id is 1.
constinit std::atomic<uint64_t> lastImageID{0};

// Widened before multiplying, so that large sizes do not overflow int; neither argument may be
// negative.
size_t rgbaSize(int w, int h) { return static_cast<size_t>(w) * static_cast<size_t>(h) * 4; }

int bytesPerPixel(PixelModel model) {
  switch (model) {
    case PixelModel::kRGBA:
    case PixelModel::kNRGBA:
      return 4;
    case PixelModel::kRGB:
      return 3;
    case PixelModel::kGray:
      return 1;
    case PixelModel::kGrayAlpha:
      return 2;
  }
  return 4;
}

// Straight to premultiplied as 16-bit colour arithmetic does it.
uint8_t premultiply(uint8_t c, uint8_t a) {
  // Times 0x101 spreads alpha over 16 bits, 255 becoming 65535. For c = 200 and a = 128: 200 *
  // 32896 / 255 = 25800, and the shift leaves 100.
  uint32_t alpha = static_cast<uint32_t>(a) * 0x101;
  return static_cast<uint8_t>((c * alpha / 0xff) >> 8);
}

void convertPixel(PixelModel model, const uint8_t* src, uint8_t* dst) {
  switch (model) {
    case PixelModel::kRGBA:
      std::memcpy(dst, src, 4);
      return;
    case PixelModel::kNRGBA:
      dst[0] = premultiply(src[0], src[3]);
      dst[1] = premultiply(src[1], src[3]);
      dst[2] = premultiply(src[2], src[3]);
      dst[3] = src[3];
      return;
    case PixelModel::kRGB:
      dst[0] = src[0];
      dst[1] = src[1];
      dst[2] = src[2];
      dst[3] = 255;
      return;
    case PixelModel::kGray:
      dst[0] = dst[1] = dst[2] = src[0];
      dst[3] = 255;
      return;
    case PixelModel::kGrayAlpha:
      dst[0] = dst[1] = dst[2] = premultiply(src[0], src[1]);
      dst[3] = src[1];
      return;
  }
}

}  // namespace

Image::Image(int w, int h) : W(w), H(h), id_(++lastImageID) {}

std::vector<uint8_t>& Image::Pixels() {
  // The restored bytes stay in Pix, so Restore runs again only once Pix is empty again.
  if (Pix.empty() && Restore) Pix = Restore();
  return Pix;
}

void Image::Uploaded() {
  if (Dropped) Dropped();
}

void Image::Resize(int w, int h) {
  W = std::max(w, 0);
  H = std::max(h, 0);
  // Bumped before the early return, so that resizing a canvas without pixels counts as a change
  // too.
  version_++;
  if (Scene && Pix.empty()) return;
  size_t n = rgbaSize(W, H);
  // New storage avoids copying old pixels. With enough capacity the old bytes stay in place and
  // are not rearranged for the new width, so callers should redraw the content.
  if (Pix.capacity() < n) {
    Pix = std::vector<uint8_t>(n);
    return;
  }
  Pix.resize(n);
}

std::shared_ptr<Image> NewImage(Picture picture) {
  int w = std::max(picture.W, 0);
  int h = std::max(picture.H, 0);
  size_t n = rgbaSize(w, h);
  std::shared_ptr<Image> img(new Image(w, h));
  // Storage is taken over only when its layout already matches; a padded or short RGBA picture
  // goes through the row loop instead.
  if (picture.Model == PixelModel::kRGBA && picture.Stride == 4 * w && picture.Pix.size() >= n) {
    img->Pix = std::move(picture.Pix);
    img->Pix.resize(n);
    return img;
  }
  // Rows the loop does not reach stay transparent black.
  img->Pix.assign(n, 0);
  size_t bpp = static_cast<size_t>(bytesPerPixel(picture.Model));
  size_t rowBytes = bpp * static_cast<size_t>(w);
  for (int y = 0; y < h; y++) {
    if (picture.Stride < 0) break;
    size_t start = static_cast<size_t>(y) * static_cast<size_t>(picture.Stride);
    // Tests the row's own bytes, not its full stride, so the last row may lack padding: 2 x 2 kRGB
    // with stride 8 needs 8 + 6 = 14 bytes.
    if (start + rowBytes > picture.Pix.size()) break;
    const uint8_t* src = picture.Pix.data() + start;
    uint8_t* dst = img->Pix.data() + static_cast<size_t>(y) * 4 * static_cast<size_t>(w);
    for (int x = 0; x < w; x++) convertPixel(picture.Model, src + x * bpp, dst + x * 4);
  }
  return img;
}

std::shared_ptr<Image> NewImageRGBA(int w, int h, std::vector<uint8_t> pix) {
  w = std::max(w, 0);
  h = std::max(h, 0);
  std::shared_ptr<Image> img(new Image(w, h));
  img->Pix = std::move(pix);
  img->Pix.resize(rgbaSize(w, h));
  return img;
}

std::shared_ptr<Image> NewCanvas(int w, int h) {
  w = std::max(w, 0);
  h = std::max(h, 0);
  // Pix stays empty, which together with Scene makes Resize skip allocating pixels.
  std::shared_ptr<Image> img(new Image(w, h));
  img->Scene = std::make_shared<scene::Scene>();
  img->Scene->Width = w;
  img->Scene->Height = h;
  img->Scene->Scale = 1;
  return img;
}

}  // namespace orvo::scene
