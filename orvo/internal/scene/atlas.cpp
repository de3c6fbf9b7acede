/*
 * Packs rectangles into shelves from both ends of a pixel buffer and records which pixels changed.
 * Alloc, AllocTransient and Repack share allocIn, which works through a Layout of pointers, so
 * Repack can try out a placement on scratch lists before it touches the real ones. Allocation
 * moves only the shelf bookkeeping; pixels arrive through Put, which raises the version and logs
 * the rectangle. Grow, Repack and Reset end in bumpLayout, whose new generation makes Changes ask
 * for a full upload.
 */
#include "orvo/internal/scene/atlas.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "base/error.h"

namespace orvo::scene {
namespace {

// One shelf layout: permanent shelves fill rows [0, bottom), transient ones
// rows [top, H).
struct Layout {
  // Pointers let allocIn update the lists and edges in place, whether they are the atlas's members
  // or Repack's local ones.
  std::vector<Atlas::Shelf>* shelves;
  std::vector<Atlas::Shelf>* transient;
  int* bottom;
  int* top;
};

enum class Region : uint8_t { kPermanent, kTransient };

// Takes w + 1 columns of a shelf at least h + 1 rows high; the extra texel is the gutter, so an
// atlas 256 wide holds slots of up to 255. A failed call leaves the layout as it was.
Atlas::Slot allocIn(const Layout& layout, Region region, int width, int height, int w, int h) {
  if (w < 0 || h < 0 || width < w + 1 || height < h + 1) return {};
  std::vector<Atlas::Shelf>& list =
      region == Region::kPermanent ? *layout.shelves : *layout.transient;
  // Best fit: the lowest shelf tall enough but not wastefully so.
  int maxHeight = h + (h + 1) / 4 + 3;
  // For h = 10 the limit is 10 + 11 / 4 + 3 = 15, so shelves of 11 to 15 rows qualify.
  Atlas::Shelf* best = nullptr;
  for (Atlas::Shelf& shelf : list) {
    if (shelf.H < h + 1 || shelf.H > maxHeight || width - shelf.X < w + 1) continue;
    // The strict comparison keeps the earliest shelf among equal heights.
    if (!best || shelf.H < best->H) best = &shelf;
  }
  if (!best) {
    int room = *layout.top - *layout.bottom;
    if (room < h + 1) return {};
    int step = std::max(4, (h + 1) / 8);
    // Rounds h + 1 up to a multiple of step so that slots of nearly equal height can share a
    // shelf: h = 10 gives 12, and h = 100 gives step 12 and height 108. The cut to room cannot go
    // below h + 1, which was checked above.
    int shelfHeight = std::min((h + 1 + step - 1) / step * step, room);
    Atlas::Shelf shelf{0, shelfHeight, 0};
    if (region == Region::kPermanent) {
      shelf.Y = *layout.bottom;
      *layout.bottom += shelfHeight;
    } else {
      shelf.Y = *layout.top - shelfHeight;
      *layout.top = shelf.Y;
    }
    list.push_back(shelf);
    // Taken after the push, which may move the elements of the list.
    best = &list.back();
  }
  Atlas::Slot slot{best->X, best->Y, true};
  best->X += w + 1;
  return slot;
}

size_t bytes(int w, int h, int bpp) {
  return static_cast<size_t>(w) * static_cast<size_t>(h) * static_cast<size_t>(bpp);
}

}  // namespace

Atlas::Atlas(int bpp, int w, int h) : BPP(bpp), W(w), H(h), top_(h) {
  if (bpp != 1 && bpp != 4) base::Fatal("scene: atlas texels must be 1 or 4 bytes");
  if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide) {
    base::Fatal("scene: atlas sides must be 1 to 4096 texels");
  }
  Pix.assign(bytes(w, h, bpp), 0);
}

Atlas::Slot Atlas::Alloc(int w, int h) {
  return allocIn({&shelves_, &transient_, &bottom_, &top_}, Region::kPermanent, W, H, w, h);
}

Atlas::Slot Atlas::AllocTransient(int w, int h) {
  return allocIn({&shelves_, &transient_, &bottom_, &top_}, Region::kTransient, W, H, w, h);
}

void Atlas::ResetTransient() {
  transient_.clear();
  top_ = H;
}

void Atlas::Put(int x, int y, int w, int h, std::span<const uint8_t> src, int stride) {
  // Comparing x with W - w, rather than x + w with W, avoids integer overflow for large arguments.
  if (x < 0 || y < 0 || w < 0 || h < 0 || x > W - w || y > H - h) {
    base::Fatal("scene: atlas Put outside the atlas");
  }
  size_t rowBytes = static_cast<size_t>(w) * static_cast<size_t>(BPP);
  if (h > 0 && w > 0) {
    // The last row needs only its own bytes, not a full stride: two rows of 3 bytes at stride 5
    // need 5 + 3 = 8.
    if (stride < 0 || static_cast<size_t>(stride) < rowBytes ||
        src.size() < static_cast<size_t>(h - 1) * static_cast<size_t>(stride) + rowBytes) {
      base::Fatal("scene: atlas Put source shorter than its block");
    }
  }
  size_t pitch = static_cast<size_t>(W) * static_cast<size_t>(BPP);
  size_t bpp = static_cast<size_t>(BPP);
  for (int i = 0; i < h; i++) {
    uint8_t* row = Pix.data() + static_cast<size_t>(y + i) * pitch + static_cast<size_t>(x) * bpp;
    if (rowBytes > 0) {
      std::memcpy(row, src.data() + static_cast<size_t>(i) * static_cast<size_t>(stride), rowBytes);
    }
    if (x + w < W) std::memset(row + rowBytes, 0, bpp);
  }
  // Includes the gutter column, so clearing the row below also clears the corner. A 3 x 2 block at
  // (2, 1) in an 8 x 8 atlas logs (2, 1) to (6, 4).
  int right = std::min(W, x + w + 1);
  if (y + h < H) {
    uint8_t* row = Pix.data() + static_cast<size_t>(y + h) * pitch + static_cast<size_t>(x) * bpp;
    std::memset(row, 0, static_cast<size_t>(right - x) * bpp);
  }
  // Raised before logging, so the entry carries the version that Version() reports after this Put;
  // Changes compares against that number.
  version_++;
  log_.push_back({version_, {{x, y}, {right, std::min(H, y + h + 1)}}});
  // Entry 513 triggers the trim and the newest 256 stay, so the cost of erasing is spread over
  // many Puts.
  if (log_.size() > kLogLimit) log_.erase(log_.begin(), log_.end() - kLogKeep);
}

// Logged rectangles belong to the old layout and can go: a caller with the old generation is told
// to take everything before the log is looked at.
void Atlas::bumpLayout() {
  gen_++;
  version_++;
  log_.clear();
}

bool Atlas::Grow() {
  if (W >= kMaxSide && H >= kMaxSide) return false;
  // Each side is capped by itself, so 4096 x 2048 becomes 4096 x 4096.
  int w = std::min(W * 2, kMaxSide);
  int h = std::min(H * 2, kMaxSide);
  std::vector<uint8_t> pix(bytes(w, h, BPP), 0);
  size_t oldPitch = static_cast<size_t>(W) * static_cast<size_t>(BPP);
  size_t newPitch = static_cast<size_t>(w) * static_cast<size_t>(BPP);
  // Permanent slots lie above bottom_, so later rows need no copy. Rows go one at a time because
  // the pitch differs; slot coordinates stay valid.
  for (int row = 0; row < bottom_; row++) {
    std::memcpy(pix.data() + static_cast<size_t>(row) * newPitch,
                Pix.data() + static_cast<size_t>(row) * oldPitch, oldPitch);
  }
  Pix = std::move(pix);
  W = w;
  H = h;
  transient_.clear();
  top_ = H;
  bumpLayout();
  return true;
}

std::optional<std::vector<IPoint>> Atlas::Repack(std::span<const IRect> live) {
  for (const IRect& r : live) {
    if (r.Min.X < 0 || r.Min.Y < 0 || r.Dx() < 0 || r.Dy() < 0 || r.Max.X > W || r.Max.Y > H) {
      base::Fatal("scene: atlas Repack given a rectangle outside the atlas");
    }
  }
  std::vector<size_t> order(live.size());
  std::iota(order.begin(), order.end(), 0);
  // Sorts indices, not rectangles, so that placed can be filled in input order.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    if (live[a].Dy() != live[b].Dy()) return live[a].Dy() > live[b].Dy();
    return live[a].Dx() > live[b].Dx();
  });

  std::vector<Shelf> shelves;
  std::vector<Shelf> transient;
  int bottom = 0;
  int top = H;
  Layout scratch{&shelves, &transient, &bottom, &top};
  std::vector<IPoint> placed(live.size());
  for (size_t i : order) {
    Slot slot = allocIn(scratch, Region::kPermanent, W, H, live[i].Dx(), live[i].Dy());
    // So far only local lists have changed, which is what leaves the atlas untouched on failure.
    if (!slot.OK) return std::nullopt;
    placed[i] = {slot.X, slot.Y};
  }

  size_t pitch = static_cast<size_t>(W) * static_cast<size_t>(BPP);
  size_t bpp = static_cast<size_t>(BPP);
  // All blocks are copied out before any is written back, because a new place may overlap another
  // block's old one.
  std::vector<std::vector<uint8_t>> saved(live.size());
  for (size_t i = 0; i < live.size(); i++) {
    const IRect& r = live[i];
    size_t rowBytes = static_cast<size_t>(r.Dx()) * bpp;
    saved[i].resize(rowBytes * static_cast<size_t>(r.Dy()));
    for (int row = 0; row < r.Dy(); row++) {
      std::memcpy(saved[i].data() + static_cast<size_t>(row) * rowBytes,
                  Pix.data() + static_cast<size_t>(r.Min.Y + row) * pitch +
                      static_cast<size_t>(r.Min.X) * bpp,
                  rowBytes);
    }
  }
  // Clears the gutters of the new places and the pixels of slots not listed in live.
  std::fill(Pix.begin(), Pix.end(), 0);
  for (size_t i = 0; i < live.size(); i++) {
    size_t rowBytes = static_cast<size_t>(live[i].Dx()) * bpp;
    for (int row = 0; row < live[i].Dy(); row++) {
      std::memcpy(Pix.data() + static_cast<size_t>(placed[i].Y + row) * pitch +
                      static_cast<size_t>(placed[i].X) * bpp,
                  saved[i].data() + static_cast<size_t>(row) * rowBytes, rowBytes);
    }
  }
  shelves_ = std::move(shelves);
  bottom_ = bottom;
  transient_.clear();
  top_ = H;
  bumpLayout();
  return placed;
}

void Atlas::Reset() {
  std::fill(Pix.begin(), Pix.end(), 0);
  shelves_.clear();
  transient_.clear();
  bottom_ = 0;
  top_ = H;
  bumpLayout();
}

bool Atlas::Changes(uint64_t gen, uint64_t version, std::vector<IRect>* rects) const {
  rects->clear();
  if (gen != gen_) return true;
  if (version == version_) return false;
  // The log must reach back to version + 1. After 600 Puts in one generation it starts at version
  // 258, so a caller at 257 can still be served while one at 50 must take everything.
  if (log_.empty() || version + 1 < log_.front().Version) return true;
  for (const Change& change : log_) {
    if (change.Version > version) rects->push_back(change.R);
  }
  if (rects->size() > kMaxChanges) {
    // The union may cover unchanged texels too, which costs a larger upload but gives the same
    // pixels.
    IRect all;
    for (const IRect& r : *rects) all = all.Union(r);
    rects->assign(1, all);
  }
  return false;
}

std::shared_ptr<Atlas> NewAtlas(int bpp, int size) {
  return std::make_shared<Atlas>(bpp, size, size);
}

std::shared_ptr<Atlas> NewAtlas(int bpp, int w, int h) {
  return std::make_shared<Atlas>(bpp, w, h);
}

}  // namespace orvo::scene
