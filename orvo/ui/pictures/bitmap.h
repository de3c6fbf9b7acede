#pragma once

// Bitmap is the toolkit's handle on a raster picture: the pixels of an image
// element, of an image a draw callback draws, of a texture a shader effect
// samples, and of an offscreen layer. It wraps one display-list Image (the
// record the renderers upload) and adds:
//  - decoding from bytes, with a JPEG's camera orientation applied;
//  - halved copies (levels), made lazily, so a picture drawn much smaller
//    than its pixel size is sampled from a copy of about the right size;
//  - releasable pixels: ReleasePixels drops the pixel memory, and the
//    renderer gets the pixels back, from the bytes or the source picture,
//    only around each upload.
//
//   base::Result<ui::Bitmap> photo = ui::DecodeBitmap(std::move(bytes));
//   n->Image(*photo);  ...  photo->ReleasePixels();  // while it is off screen
//
// A Bitmap is a shared handle: copies refer to the same picture, and a
// default one is none (no size, draws nothing). A bitmap over a canvas image
// (an Image with a nested Scene) is drawn from that scene: it has no levels
// and is neither updated nor released.
//
// Thread contract: UI thread only. The renderer calls the images' Restore
// and Dropped functions while it draws; they only read the bitmap.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"
#include "orvo/internal/scene/image.h"

namespace orvo::ui {

class Bitmap {
 public:
  Bitmap() = default;

  explicit operator bool() const { return rep_ != nullptr; }
  // (w, h) in pixels; (0, 0) for none.
  std::pair<int, int> Size() const;
  // The size as an image source tells layout; (0, 0) for none.
  std::pair<float, float> imageSize() const;
  // Asks for nearest-neighbour sampling when the bitmap is not drawn
  // smaller; returns the same bitmap, for chaining. Needs a bitmap.
  Bitmap Pixelated();
  bool pixelated() const { return rep_ != nullptr && rep_->pixelated; }

  // Replaces the pixels with the picture's. The same size keeps the image's
  // id and bumps its version (the renderer refills its texture); another
  // size makes a new image and drops the levels. The bitmap can no longer be
  // re-made from its origin, so later releases keep the pixels. Nothing for a
  // canvas or none.
  void Update(scene::Picture picture);
  // Drops the pixel memory of the image and its levels until the renderer
  // asks for them; they are re-made from the bytes or the source picture.
  // Nothing when there is no origin left to re-make them from (an updated
  // bitmap, one whose source picture is gone), and for a canvas or none.
  void ReleasePixels();
  // The image to sample when drawn with f bitmap pixels per device pixel:
  // the full image below 2, else the level halved floor(log2 f) times (made
  // on demand; never below 1 x 1). Null for none.
  std::shared_ptr<scene::Image> smaller(float f) const;

  // The full-size image; null for none.
  const std::shared_ptr<scene::Image>& img() const;

 private:
  friend Bitmap NewBitmap(std::shared_ptr<const scene::Picture> picture);
  friend base::Result<Bitmap> DecodeBitmap(std::string bytes);
  friend Bitmap bitmapOver(std::shared_ptr<scene::Image> img, int w, int h);
  friend struct bitmapProbe;  // tests look at the levels and count re-makes

  using remakeFn = std::function<base::Result<std::shared_ptr<scene::Image>>()>;
  using sourceFn = std::function<std::shared_ptr<const scene::Picture>()>;
  struct rep {
    std::shared_ptr<scene::Image> img;
    int w = 0, h = 0;
    std::vector<std::shared_ptr<scene::Image>> levels;  // level 0 is half of img
    size_t fresh = 0;                                   // leading levels that match img's pixels
    bool pixelated = false;
    remakeFn remake;  // rebuilds the full-size image from its origin
    bool released = false;
    sourceFn source;  // the picture it was made from, while that lives
  };
  explicit Bitmap(std::shared_ptr<rep> r) : rep_(std::move(r)) {}
  bool canvas() const;
  // Gives level k (k + 1 halvings of the origin) the functions that restore
  // and drop its pixels, and drops them.
  void arm(scene::Image& level, size_t k) const;

  std::shared_ptr<rep> rep_;
};

// A bitmap of the picture, as stored (no orientation applied); it keeps only
// a weak reference to the picture, so that ReleasePixels can re-make the
// pixels from it while it lives. None for a null picture.
Bitmap NewBitmap(std::shared_ptr<const scene::Picture> picture);
// Decodes the bytes (decodeImage) and keeps them, so released pixels can be
// decoded again. On failure, the decoder's error unchanged.
[[nodiscard]] base::Result<Bitmap> DecodeBitmap(std::string bytes);
// A bitmap drawing img as a w x h picture: the full size of a canvas, or a
// part of it an effect layer shows.
Bitmap bitmapOver(std::shared_ptr<scene::Image> img, int w, int h);

// The bytes decoded (DecodePicture) into an image turned upright by the
// JPEG's EXIF orientation.
[[nodiscard]] base::Result<std::shared_ptr<scene::Image>> decodeImage(std::string_view bytes);
// A new image of half the size, (W + 1) / 2 x (H + 1) / 2 and at least
// 1 x 1, each pixel the rounded average of a 2 x 2 block (the last row or
// column repeated for odd sizes).
std::shared_ptr<scene::Image> halve(scene::Image& src);
// Fills dst (half of src's size) the same way, restoring src's pixels
// first when they are released; nothing when either has too few bytes.
void halveInto(scene::Image& dst, scene::Image& src);
// A new image turned by an EXIF orientation code: 2 to 8 mirror or rotate
// (5 to 8 swap width and height); any other code copies it as stored.
std::shared_ptr<scene::Image> orient(const scene::Image& img, int code);
// A function yielding the picture while it is alive and null after it has
// been reclaimed; none for a null picture.
std::function<std::shared_ptr<const scene::Picture>()> weakImage(
    const std::shared_ptr<const scene::Picture>& picture);

}  // namespace orvo::ui
