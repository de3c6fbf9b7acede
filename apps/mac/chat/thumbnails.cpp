/*
 * Turns encoded picture bytes into small bitmaps or into PNG bytes. The thumbnail entry points
 * differ only in the scale rule they hand to decodeThumb, which decodes, asks the rule for a
 * scale, runs thumbScale once per entry of thumbSteps and turns the result last. Each pass reads
 * the buffer of the pass before it through a non-owning pixelsView, so that buffer has to live
 * until the pass is done. The queued forms add nothing but a heldThumbSlot around the plain ones.
 */
#include "apps/mac/chat/thumbnails.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <semaphore>

#include "apps/mac/views/shared_values.h"
#include "orvo/internal/png/png.h"
#include "orvo/internal/scene/image.h"
#include "orvo/ui/pictures/decode.h"

namespace kuvo::mac {
namespace {

constexpr std::string_view kPNGSignature("\x89PNG\r\n\x1a\n", 8);

// Pixels being scaled: straight alpha as decoded, or premultiplied once a
// step has written them.
struct pixelsView {
  const uint8_t* pix = nullptr;
  int w = 0;
  int h = 0;
  size_t stride = 0;
  // True only for the decoder's output. A scaled buffer marked straight would have its colours
  // multiplied by alpha a second time, which darkens translucent pixels.
  bool straight = false;
};

// Where each destination column or row samples: the two source indices and
// the weight of the second in 1/256.
struct sampleAt {
  int a = 0;
  int b = 0;
  uint32_t wb = 0;
};

std::vector<sampleAt> thumbSamples(int from, int to) {
  std::vector<sampleAt> out(static_cast<size_t>(to));
  double ratio = static_cast<double>(from) / to;
  for (int i = 0; i < to; ++i) {
    // Pixel centres sit at + 0.5. Going from 4 to 2, i = 0 gives f = 0.5, so indices 0 and 1 with
    // weight 128, an even mean. The clamp keeps a within 0 to from - 1.
    double f = std::clamp((i + 0.5) * ratio - 0.5, 0.0, static_cast<double>(from - 1));
    int a = static_cast<int>(f);
    // At the last index b falls back to a, so no read passes the edge. The weight may round up to
    // 256, which leaves 0 for a.
    out[static_cast<size_t>(i)] = {a, std::min(a + 1, from - 1),
                                   static_cast<uint32_t>(std::lround((f - a) * 256))};
  }
  return out;
}

// One source pixel premultiplied into c.
void thumbPixel(const pixelsView& src, int x, int y, uint32_t c[4]) {
  const uint8_t* p = src.pix + static_cast<size_t>(y) * src.stride + static_cast<size_t>(x) * 4;
  uint32_t a = p[3];
  if (!src.straight || a == 255) {
    c[0] = p[0], c[1] = p[1], c[2] = p[2], c[3] = a;
    return;
  }
  // Adding 127 rounds to nearest: 201 at alpha 128 gives 101, where plain division would give 100.
  c[0] = (p[0] * a + 127) / 255, c[1] = (p[1] * a + 127) / 255, c[2] = (p[2] * a + 127) / 255;
  c[3] = a;
}

// Bilinear sampling at the destination pixels' centres: for the halvings
// this is the mean of each 2 x 2 block, for the final step the nearest four
// pixels. Writes premultiplied RGBA, replacing what was there.
std::vector<uint8_t> thumbScale(const pixelsView& src, int dw, int dh) {
  std::vector<uint8_t> out(static_cast<size_t>(dw) * dh * 4);
  std::vector<sampleAt> xs = thumbSamples(src.w, dw), ys = thumbSamples(src.h, dh);
  uint8_t* d = out.data();
  for (const sampleAt& sy : ys) {
    uint32_t wy = sy.wb, wy0 = 256 - wy;
    for (const sampleAt& sx : xs) {
      uint32_t wx = sx.wb, wx0 = 256 - wx;
      uint32_t p00[4], p01[4], p10[4], p11[4];
      thumbPixel(src, sx.a, sy.a, p00);
      thumbPixel(src, sx.b, sy.a, p01);
      thumbPixel(src, sx.a, sy.b, p10);
      thumbPixel(src, sx.b, sy.b, p11);
      for (int k = 0; k < 4; ++k) {
        // The weights of each axis sum to 256, so a full sum is scaled by 65536. Adding 32768
        // rounds before the shift, and even 255 everywhere stays at 255 and fits 32 bits.
        uint32_t top = p00[k] * wx0 + p01[k] * wx, bottom = p10[k] * wx0 + p11[k] * wx;
        *d++ = static_cast<uint8_t>((top * wy0 + bottom * wy + 32768) >> 16);
      }
    }
  }
  return out;
}

// Holds the decode slot for one scope.
class heldThumbSlot {
 public:
  heldThumbSlot() { thumbnailGate().acquire(); }
  ~heldThumbSlot() { thumbnailGate().release(); }
  // A copy would release the gate twice for a single acquire.
  heldThumbSlot(const heldThumbSlot&) = delete;
  heldThumbSlot& operator=(const heldThumbSlot&) = delete;
};

// Both sides must be above zero, which decodeThumb checks before it calls the rule. 4000 x 3000 in
// a 440 x 320 box offers 0.11 and 0.1067; the smaller one wins and gives 427 x 320.
double fitScale(int w, int h, int maxWidth, int maxHeight) {
  return std::min({1.0, static_cast<double>(maxWidth) / w, static_cast<double>(maxHeight) / h});
}

double shortScale(int w, int h, int shortSide, int64_t maxPixels) {
  double s = static_cast<double>(shortSide) / std::min(w, h);
  double area = static_cast<double>(w) * h * s * s;
  // The area grows with the square of s, hence the root. 5000 x 1000 with a short side of 480 and
  // 768,000 pixels starts at 0.48, would hold 1,152,000 pixels, and drops to about 0.392.
  if (area > static_cast<double>(maxPixels)) s *= std::sqrt(static_cast<double>(maxPixels) / area);
  return std::min(1.0, s);
}

}  // namespace

// A pass mixes only two samples per axis, so shrinking by much more than half at once would skip
// source pixels. Targets must be at least 1, or the loop would never end at zero.
std::vector<std::pair<int, int>> thumbSteps(int w, int h, int tw, int th) {
  std::vector<std::pair<int, int>> steps;
  while (w / 2 >= tw && h / 2 >= th) {
    w /= 2, h /= 2;
    steps.emplace_back(w, h);
  }
  // Added even when the halvings already landed on the target; that pass just copies. So there is
  // at least one pass, and the result is always premultiplied.
  steps.emplace_back(tw, th);
  return steps;
}

base::Result<orvo::ui::Bitmap> decodeThumb(std::string_view bytes, const scaleRule& rule) {
  base::Result<orvo::scene::Picture> picture = orvo::ui::DecodePicture(bytes);
  if (!picture) return base::Fail(picture.error());
  int orientation = jpegOrientation(bytes);
  int w = picture->W, h = picture->H;
  if (w <= 0 || h <= 0) return base::Fail(base::Errorf("empty picture"));
  // Orientations 5 to 8 swap the axes, so the rule sees the sides exchanged while its scale is
  // applied to the stored ones.
  double scale = orientation >= 5 ? rule(h, w) : rule(w, h);
  int tw = std::max(1, static_cast<int>(scale * w + 0.5));
  int th = std::max(1, static_cast<int>(scale * h + 0.5));

  pixelsView current{picture->Pix.data(), w, h, static_cast<size_t>(picture->Stride),
                     /*straight=*/true};
  std::vector<uint8_t> scaled;
  for (auto [sw, sh] : thumbSteps(w, h, tw, th)) {
    // current may point into scaled. The new buffer is complete before the assignment frees the
    // old one, and current has to be set again right after it.
    scaled = thumbScale(current, sw, sh);
    current = {scaled.data(), sw, sh, static_cast<size_t>(sw) * 4, /*straight=*/false};
    // The decoded picture is no longer read once the first step has run.
    if (picture->Pix.data() != nullptr) picture->Pix = {};
  }
  std::shared_ptr<orvo::scene::Image> img = orvo::scene::NewImageRGBA(tw, th, std::move(scaled));
  if (orientation >= 2) img = orvo::ui::orient(*img, orientation);
  // The size comes from img rather than tw and th, because a quarter turn has exchanged them.
  return orvo::ui::bitmapOver(img, img->W, img->H);
}

base::Result<orvo::ui::Bitmap> thumbnailIn(std::string_view bytes, int maxWidth, int maxHeight) {
  return decodeThumb(bytes, [=](int w, int h) { return fitScale(w, h, maxWidth, maxHeight); });
}

base::Result<orvo::ui::Bitmap> thumbnailShort(std::string_view bytes, int shortSide,
                                              int64_t maxPixels) {
  return decodeThumb(bytes, [=](int w, int h) { return shortScale(w, h, shortSide, maxPixels); });
}

base::Result<orvo::ui::Bitmap> queuedThumbnailIn(std::string_view bytes, int maxWidth,
                                                 int maxHeight) {
  heldThumbSlot slot;
  return thumbnailIn(bytes, maxWidth, maxHeight);
}

base::Result<orvo::ui::Bitmap> queuedThumbnailShort(std::string_view bytes, int shortSide,
                                                    int64_t maxPixels) {
  heldThumbSlot slot;
  return thumbnailShort(bytes, shortSide, maxPixels);
}

int jpegOrientation(std::string_view bytes) {
  int code = orvo::ui::exifOrientation(bytes);
  return code >= 1 && code <= 8 ? code : 1;
}

base::Result<std::string> pngData(std::string_view bytes) {
  // Only the eight signature bytes are compared; the rest is passed on without being decoded.
  if (bytes.starts_with(kPNGSignature)) return std::string(bytes);
  base::Result<std::shared_ptr<orvo::scene::Image>> img = orvo::ui::decodeImage(bytes);
  if (!img) return base::Fail(img.error());
  return orvo::png::Encode((*img)->W, (*img)->H, (*img)->Pix);
}

}  // namespace kuvo::mac
