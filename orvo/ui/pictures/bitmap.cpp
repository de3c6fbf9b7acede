/*
 * Keeps a picture's full-size image together with lazily halved copies, and can give up their
 * pixel memory while still being able to make the pixels again. Copies of a handle share one
 * record, so a change made through one shows in all. A release installs Restore and Dropped
 * functions that go back to the origin: the kept encoded bytes or the source picture. An update
 * cuts that origin off and marks the levels stale, and the next request for a smaller image
 * refills them in order, each from the one before. Decoding turns the picture upright before any
 * of this starts.
 */
#include "orvo/ui/pictures/bitmap.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "orvo/ui/pictures/decode.h"

namespace orvo::ui {
namespace {

// Frees the storage, not only the length: released pixels must give their
// memory back.
void dropPixels(scene::Image& img) { std::vector<uint8_t>().swap(img.Pix); }

// Both factors are widened before they are multiplied: 30000 x 30000 x 4 is 3,600,000,000, which a
// 32-bit int cannot hold.
size_t rgbaBytes(int w, int h) { return static_cast<size_t>(w) * static_cast<size_t>(h) * 4; }

// The rounded average of two adjacent pixels in each of two rows, channel by
// channel: (a + b + c + d + 2) / 4. The channels are summed in 16-bit lanes
// of one 64-bit word (even bytes in one word, odd bytes in another), which
// no channel total (at most 1022) can overflow.
uint32_t averageBlock(const uint8_t* top, const uint8_t* bottom) {
  // Picks every second byte, leaving each an empty byte above it to hold the carry.
  constexpr uint64_t kEven = 0x00ff00ff00ff00ffull;
  uint64_t a = 0, b = 0;
  std::memcpy(&a, top, 8);
  std::memcpy(&b, bottom, 8);
  uint64_t even = (a & kEven) + (b & kEven);
  uint64_t odd = ((a >> 8) & kEven) + ((b >> 8) & kEven);
  // The upper half holds one column's sums and the lower half the other's, so the shift adds the
  // two columns. For 0, 1 over 3, 4 the lanes hold 3 and 5, and 3 + 5 + 2 = 10 gives 2 after the
  // shift by two. Bits left in the upper half are discarded by the masks and the cast.
  even += (even >> 32) + 0x00020002;
  odd += (odd >> 32) + 0x00020002;
  return static_cast<uint32_t>(((even >> 2) & 0x00ff00ff) | ((odd >> 2) & 0x00ff00ff) << 8);
}

}  // namespace

// Reports the record's own size, which over a canvas can differ from the image's W and H.
std::pair<int, int> Bitmap::Size() const {
  if (rep_ == nullptr) return {0, 0};
  return {rep_->w, rep_->h};
}

std::pair<float, float> Bitmap::imageSize() const {
  auto [w, h] = Size();
  return {static_cast<float>(w), static_cast<float>(h)};
}

// The flag sits in the shared record, so every copy of this handle becomes pixelated, not only the
// returned one.
Bitmap Bitmap::Pixelated() {
  if (rep_ == nullptr) base::Fatal("ui: Pixelated needs a bitmap");
  rep_->pixelated = true;
  return *this;
}

// Returns a reference even for none, so it needs an empty pointer that outlives every caller. That
// one is allocated once and never destroyed, which keeps it valid during static destruction too.
const std::shared_ptr<scene::Image>& Bitmap::img() const {
  static const std::shared_ptr<scene::Image>* none = new std::shared_ptr<scene::Image>();
  return rep_ != nullptr ? rep_->img : *none;
}

// Reads rep_ without a check, so callers test for none first.
bool Bitmap::canvas() const { return rep_->img != nullptr && rep_->img->Scene != nullptr; }

void Bitmap::Update(scene::Picture picture) {
  if (rep_ == nullptr || canvas()) return;
  rep& r = *rep_;
  r.remake = nullptr;
  r.source = nullptr;
  // The installed functions call remake, which is now empty, and calling an empty std::function
  // throws. They have to come off the image and every level before anyone asks for pixels.
  if (r.released) {
    r.released = false;
    r.img->Restore = nullptr;
    r.img->Dropped = nullptr;
    for (const std::shared_ptr<scene::Image>& level : r.levels) {
      level->Restore = nullptr;
      level->Dropped = nullptr;
    }
  }
  std::shared_ptr<scene::Image> n = scene::NewImage(std::move(picture));
  if (n->W == r.img->W && n->H == r.img->H) {
    // Only the pixels move over; the image object stays, so holders of the pointer see the new
    // picture.
    r.img->Pix = std::move(n->Pix);
    r.img->Changed();
  } else {
    r.img = std::move(n);
    r.w = r.img->W;
    r.h = r.img->H;
    r.levels.clear();
  }
  // Kept levels still show the old picture, or are empty after a release. Zero makes smaller
  // refill each one when it is next needed.
  r.fresh = 0;
}

void Bitmap::ReleasePixels() {
  if (rep_ == nullptr || canvas()) return;
  rep& r = *rep_;
  // A decoded bitmap has remake from the start. One made from a picture gets it at its first
  // release, and only if the picture is still alive; otherwise nothing is dropped.
  if (!r.remake) {
    std::shared_ptr<const scene::Picture> picture = r.source ? r.source() : nullptr;
    if (picture == nullptr) return;
    // From here on the bitmap keeps its source picture alive.
    r.remake = [picture]() -> base::Result<std::shared_ptr<scene::Image>> {
      return scene::NewImage(*picture);
    };
    r.source = nullptr;
  }
  r.released = true;
  // The functions reach the bitmap weakly: the images they sit on are owned
  // by it.
  std::weak_ptr<rep> weak = rep_;
  // A strong pointer here would form a cycle, record to image to function to record, and none of
  // them would be freed. When the record is gone or the re-make fails, the result is empty.
  r.img->Restore = [weak]() -> std::vector<uint8_t> {
    std::shared_ptr<rep> self = weak.lock();
    if (self == nullptr) return {};
    base::Result<std::shared_ptr<scene::Image>> made = self->remake();
    if (!made) return {};
    return std::move((*made)->Pix);
  };
  r.img->Dropped = [weak] {
    if (std::shared_ptr<rep> self = weak.lock()) dropPixels(*self->img);
  };
  dropPixels(*r.img);
  for (size_t k = 0; k < r.levels.size(); ++k) {
    arm(*r.levels[k], k);
    dropPixels(*r.levels[k]);
  }
}

// Installs the functions but leaves the pixels in place, so the caller decides when they go.
// Restoring starts again from the origin, not from the level above, whose pixels may be dropped as
// well; k = 1 means one re-make and two halvings.
void Bitmap::arm(scene::Image& level, size_t k) const {
  std::weak_ptr<rep> weak = rep_;
  level.Restore = [weak, k]() -> std::vector<uint8_t> {
    std::shared_ptr<rep> self = weak.lock();
    if (self == nullptr) return {};
    base::Result<std::shared_ptr<scene::Image>> made = self->remake();
    if (!made) return {};
    std::shared_ptr<scene::Image> cur = *made;
    for (size_t i = 0; i <= k; ++i) cur = halve(*cur);
    return std::move(cur->Pix);
  };
  // The function lives on the level it empties.
  scene::Image* self = &level;
  level.Dropped = [self] { dropPixels(*self); };
}

std::shared_ptr<scene::Image> Bitmap::smaller(float f) const {
  if (rep_ == nullptr) return nullptr;
  rep& r = *rep_;
  // Written as a negation so that NaN, for which every comparison is false, also gets the full
  // image.
  if (canvas() || !(f >= 2)) return r.img;
  // Any picture is down to 1 x 1 long before 62 halvings.
  int n = static_cast<int>(std::min(std::floor(std::log2(f)), 62.0f));
  std::shared_ptr<scene::Image> cur = r.img;
  for (size_t i = 0; i < static_cast<size_t>(n); ++i) {
    if (i == r.levels.size()) {
      // Further halving would only repeat a 1 x 1 image, so the chain ends here however large n
      // is.
      if (cur->W < 2 && cur->H < 2) return cur;
      std::shared_ptr<scene::Image> level = halve(*cur);
      // halve has just restored cur if it was empty. The new level keeps its pixels for the next
      // step or the coming upload, so a chain built from a released image costs one re-make in
      // all.
      if (r.released) {
        arm(*level, i);
        // cur's pixels came back only to be halved.
        dropPixels(*cur);
      }
      r.levels.push_back(std::move(level));
    } else if (i >= r.fresh) {
      scene::Image& level = *r.levels[i];
      // halveInto writes nothing into a buffer that is too short, so a level emptied by an earlier
      // release needs its bytes back first.
      if (level.Pix.empty()) level.Pix.assign(rgbaBytes(level.W, level.H), 0);
      halveInto(level, *cur);
      level.Changed();
    }
    // The maximum keeps a request for a larger level from marking smaller ones stale: with two
    // fresh levels, f = 2 leaves fresh at 2.
    r.fresh = std::max(r.fresh, i + 1);
    cur = r.levels[i];
  }
  return cur;
}

Bitmap NewBitmap(std::shared_ptr<const scene::Picture> picture) {
  if (picture == nullptr) return Bitmap();
  auto r = std::make_shared<Bitmap::rep>();
  r->img = scene::NewImage(*picture);
  r->w = r->img->W;
  r->h = r->img->H;
  r->source = weakImage(picture);
  return Bitmap(std::move(r));
}

base::Result<Bitmap> DecodeBitmap(std::string bytes) {
  base::Result<std::shared_ptr<scene::Image>> img = decodeImage(bytes);
  if (!img) return base::Fail(img.error());
  auto r = std::make_shared<Bitmap::rep>();
  r->img = std::move(*img);
  r->w = r->img->W;
  r->h = r->img->H;
  // Moved only after decoding has succeeded. The shared pointer lets copies of the function share
  // one string.
  auto kept = std::make_shared<const std::string>(std::move(bytes));
  r->remake = [kept] { return decodeImage(*kept); };
  return Bitmap(std::move(r));
}

// Sets neither remake nor source, so ReleasePixels leaves the pixels alone even when img is no
// canvas.
Bitmap bitmapOver(std::shared_ptr<scene::Image> img, int w, int h) {
  if (img == nullptr) return Bitmap();
  auto r = std::make_shared<Bitmap::rep>();
  r->img = std::move(img);
  r->w = std::max(w, 0);
  r->h = std::max(h, 0);
  return Bitmap(std::move(r));
}

base::Result<std::shared_ptr<scene::Image>> decodeImage(std::string_view bytes) {
  base::Result<scene::Picture> picture = DecodePicture(bytes);
  if (!picture) return base::Fail(picture.error());
  std::shared_ptr<scene::Image> img = scene::NewImage(std::move(*picture));
  int code = exifOrientation(bytes);
  // Codes 0 and 1 need no turn, which saves a second copy of the pixels.
  if (code > 1) img = orient(*img, code);
  return img;
}

std::shared_ptr<scene::Image> halve(scene::Image& src) {
  int w = std::max(1, (src.W + 1) / 2);
  int h = std::max(1, (src.H + 1) / 2);
  std::shared_ptr<scene::Image> dst =
      scene::NewImageRGBA(w, h, std::vector<uint8_t>(rgbaBytes(w, h), 0));
  halveInto(*dst, src);
  return dst;
}

void halveInto(scene::Image& dst, scene::Image& src) {
  // Must come before the size check, which would turn away an empty source. The restored pixels
  // stay in src, and dropping them again is up to the caller.
  if (src.Pix.empty() && src.Restore) src.Pix = src.Restore();
  if (src.W <= 0 || src.H <= 0 || dst.W <= 0 || dst.H <= 0) return;
  if (src.Pix.size() < rgbaBytes(src.W, src.H) || dst.Pix.size() < rgbaBytes(dst.W, dst.H)) return;
  size_t srcStride = static_cast<size_t>(src.W) * 4;
  // Columns whose 2 x 2 block lies wholly inside the source take the
  // straight loop; the rest (the odd last column, and any destination
  // larger than half) repeat the source's last row and column.
  int whole = std::min(dst.W, src.W / 2);
  for (int y = 0; y < dst.H; ++y) {
    size_t y0 = static_cast<size_t>(std::min(2 * y, src.H - 1));
    // In a source 3 rows high, y = 1 wants rows 2 and 3; the clamp makes both row 2.
    size_t y1 = static_cast<size_t>(std::min(2 * y + 1, src.H - 1));
    const uint8_t* row0 = src.Pix.data() + y0 * srcStride;
    const uint8_t* row1 = src.Pix.data() + y1 * srcStride;
    uint8_t* out = dst.Pix.data() + static_cast<size_t>(y) * dst.W * 4;
    for (int x = 0; x < whole; ++x) {
      uint32_t px =
          averageBlock(row0 + static_cast<size_t>(x) * 8, row1 + static_cast<size_t>(x) * 8);
      std::memcpy(out + static_cast<size_t>(x) * 4, &px, 4);
    }
    for (int x = whole; x < dst.W; ++x) {
      size_t x0 = static_cast<size_t>(std::min(2 * x, src.W - 1)) * 4;
      size_t x1 = static_cast<size_t>(std::min(2 * x + 1, src.W - 1)) * 4;
      uint8_t* px = out + static_cast<size_t>(x) * 4;
      for (size_t c = 0; c < 4; ++c) {
        unsigned sum = row0[x0 + c] + row0[x1 + c] + row1[x0 + c] + row1[x1 + c] + 2;
        px[c] = static_cast<uint8_t>(sum / 4);
      }
    }
  }
}

// Walks the output and looks up where each pixel comes from. With code 6 and a 3 x 2 source the
// output is 2 x 3, and its (0, 0) reads source (0, 1), the bottom left. A source with too few
// bytes gives an all-zero image of the turned size.
std::shared_ptr<scene::Image> orient(const scene::Image& img, int code) {
  int sw = img.W, sh = img.H;
  bool swap = code >= 5 && code <= 8;
  int w = swap ? sh : sw, h = swap ? sw : sh;
  std::vector<uint8_t> out(rgbaBytes(w, h), 0);
  bool whole = img.Pix.size() >= rgbaBytes(sw, sh);
  for (int y = 0; y < h && whole; ++y) {
    for (int x = 0; x < w; ++x) {
      int sx = x, sy = y;
      switch (code) {
        case 2:
          sx = sw - 1 - x;
          break;
        case 3:
          sx = sw - 1 - x, sy = sh - 1 - y;
          break;
        case 4:
          sy = sh - 1 - y;
          break;
        case 5:
          sx = y, sy = x;
          break;
        case 6:
          sx = y, sy = sh - 1 - x;
          break;
        case 7:
          sx = sw - 1 - y, sy = sh - 1 - x;
          break;
        case 8:
          sx = sw - 1 - y, sy = x;
          break;
        default:
          break;
      }
      const uint8_t* from = img.Pix.data() + (static_cast<size_t>(sy) * sw + sx) * 4;
      std::copy(from, from + 4, out.data() + (static_cast<size_t>(y) * w + x) * 4);
    }
  }
  return scene::NewImageRGBA(w, h, std::move(out));
}

std::function<std::shared_ptr<const scene::Picture>()> weakImage(
    const std::shared_ptr<const scene::Picture>& picture) {
  if (picture == nullptr) return nullptr;
  std::weak_ptr<const scene::Picture> weak = picture;
  return [weak] { return weak.lock(); };
}

}  // namespace orvo::ui
