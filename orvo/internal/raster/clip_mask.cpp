/*
 * Renders a list of clips into an image whose alpha is the product of their coverages and whose
 * colour bytes are 0. ClipMask sizes or creates the image, then clipMasker prepares each clip once
 * and fills the image row by row. A row reads only the prepared clips and writes only its own
 * bytes, so rows can run in any order and on several workers. With no clips, the whole area comes
 * out opaque.
 */
#include "orvo/internal/raster/clip_mask.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "orvo/internal/raster/band.h"
#include "orvo/internal/raster/clip_masking.h"
#include "orvo/internal/raster/shape.h"
#include "orvo/internal/raster/team.h"

namespace orvo::raster {
namespace {

using detail::span;

// At most one worker per this many pixels.
constexpr int64_t kPixelsPerWorker = 131072;
// Coverage of an affine clip reaches this far beyond its bounds.
constexpr int kGrow = 3;
constexpr int kUnlimited = 1 << 30;

// One clip prepared for row: its shape, both directions of its transform, and the half-open frame
// pixel ranges [x0, x1) and [y0, y1) outside which it counts as zero.
struct maskClip {
  detail::shape shp;
  scene::Affine transform;
  scene::Affine inverse;
  // False when the transform has no inverse; inverse is then just a default value, and row clears
  // every row.
  bool valid = true;
  bool masked = false;
  detail::clipMasking mask;
  int x0 = 0;
  int x1 = 0;
  int y0 = 0;
  int y1 = 0;
};

class clipMasker {
 public:
  clipMasker(scene::Image& dst, scene::IRect area, std::span<const scene::ClipShape> clips)
      : dst_(dst), area_(area) {
    for (const scene::ClipShape& cs : clips) {
      maskClip& c = clips_.emplace_back();
      c.shp = detail::opShape(cs.Rect, cs.Radii, cs.Continuous);
      c.transform = cs.Transform;
      std::optional<scene::Affine> inverse = cs.Transform.Inverse();
      c.valid = inverse.has_value();
      c.inverse = inverse.value_or(scene::Affine{});
      c.mask = detail::newClipMasking(cs);
      c.masked = cs.Masks();
      scene::Rect b = cs.Transform.Bounds(cs.Rect);
      c.x0 = scene::SaturatingInt(std::floor(b.X)) - kGrow;
      c.x1 = scene::SaturatingInt(std::ceil(b.X + b.W)) + kGrow;
      c.y0 = scene::SaturatingInt(std::floor(b.Y)) - kGrow;
      c.y1 = scene::SaturatingInt(std::ceil(b.Y + b.H)) + kGrow;
      // A perspective clip is not cut by its bounds; the coverage of each pixel alone decides.
      if (cs.Transform.Perspective()) {
        c.x0 = c.y0 = -kUnlimited;
        c.x1 = c.y1 = kUnlimited;
      }
      // Also set by a mask without a transform: either kind needs a look at each pixel, which
      // rules out the opaque runs in row.
      if (cs.Transform.Set || c.masked) transformed_ = true;
    }
  }

  void row(int r) {
    int y = area_.Min.Y + r;
    uint8_t* out = dst_.Pix.data() + static_cast<size_t>(r) * static_cast<size_t>(area_.Dx()) * 4;
    span covered{area_.Min.X, area_.Max.X};
    // covered holds the columns that may be non-zero, solid those where every plain clip (no
    // transform, no mask) covers the pixel fully. Other clips narrow covered but leave solid
    // alone.
    span solid = covered;
    for (const maskClip& c : clips_) {
      // The coverages are multiplied, so one clip that misses the row empties it whatever the
      // others cover.
      if (!c.valid || y < c.y0 || y >= c.y1) {
        covered = {};
        break;
      }
      covered = covered.intersect({c.x0, c.x1});
      if (!c.transform.Set && !c.masked) {
        solid = solid.intersect(c.shp.solidSpan(static_cast<float>(y), static_cast<float>(y) + 1));
      }
    }
    size_t rowBytes = static_cast<size_t>(area_.Dx()) * 4;
    if (covered.empty()) {
      std::memset(out, 0, rowBytes);
      return;
    }
    // The two clears and the loop over covered together write every byte of the row, so old
    // contents of a reused image cannot show through.
    std::memset(out, 0, static_cast<size_t>(covered.x0 - area_.Min.X) * 4);
    std::memset(out + static_cast<size_t>(covered.x1 - area_.Min.X) * 4, 0,
                static_cast<size_t>(area_.Max.X - covered.x1) * 4);
    float cy = static_cast<float>(y) + 0.5f;
    for (int x = covered.x0; x < covered.x1; x++) {
      uint8_t* p = out + static_cast<size_t>(x - area_.Min.X) * 4;
      bool inSolid = solid.has(x);
      if (inSolid && !transformed_) {
        int end = std::min(solid.x1, covered.x1);
        for (int i = x; i < end; i++, p += 4) {
          p[0] = p[1] = p[2] = 0;
          p[3] = 255;
        }
        // The loop's own increment moves on to end: a run over columns 10 to 89 leaves x at 89,
        // and the next pixel tested is 90.
        x = end - 1;
        continue;
      }
      float cx = static_cast<float>(x) + 0.5f;
      float k = 1;
      for (const maskClip& c : clips_) {
        bool plain = !c.transform.Set && !c.masked;
        // Inside solid a plain clip's coverage is known to be 1, so only the transformed and
        // masked clips are evaluated there.
        if (!(plain && inSolid)) {
          k *= detail::transformedCoverage(c.shp, c.transform, c.inverse, cx, cy);
        }
        if (c.masked && k > 0) k *= c.mask.atFrame(c.transform, c.inverse, c.valid, cx, cy);
        // Once the product is 0 no later clip can raise it. Two clips at 0.5 each give 0.25,
        // stored as 64.
        if (!(k > 0)) break;
      }
      p[0] = p[1] = p[2] = 0;
      p[3] = detail::to8(k);
    }
  }

  bool transformed() const { return transformed_; }

 private:
  scene::Image& dst_;
  scene::IRect area_;
  std::vector<maskClip> clips_;
  bool transformed_ = false;
};

}  // namespace

std::shared_ptr<scene::Image> ClipMask(std::shared_ptr<scene::Image> img,
                                       std::span<const scene::ClipShape> clips, scene::IPoint min,
                                       scene::IPoint max) {
  scene::IRect area = scene::IRect{min, max};
  int w = std::max(area.Dx(), 0);
  int h = std::max(area.Dy(), 0);
  // An area empty in one direction becomes 0 x 0, so the image never has one side of zero and
  // another that is not.
  if (w == 0 || h == 0) w = h = 0;
  if (!img) {
    img = scene::NewImageRGBA(
        w, h, std::vector<uint8_t>(static_cast<size_t>(w) * static_cast<size_t>(h) * 4));
  } else if (img->W != w || img->H != h ||
             img->Pix.size() != static_cast<size_t>(w) * static_cast<size_t>(h) * 4) {
    img->Resize(w, h);
    // A canvas without pixels keeps none; the mask needs them.
    img->Pix.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  }
  if (w > 0) {
    area = scene::IRect::FromXYWH(min.X, min.Y, w, h);
    clipMasker m(*img, area, clips);
    // Integer division again sets the threshold: 512 x 512 pixels allow two workers, while
    // anything smaller gives at most 1 and runs in the plain loop.
    int64_t byArea = static_cast<int64_t>(w) * h / kPixelsPerWorker;
    int n =
        static_cast<int>(std::min<int64_t>({byArea, detail::processors(), detail::kMaxWorkers}));
    if (n > 1) {
      detail::team t([&m](int, int r) { m.row(r); });
      t.run(n, h);
    } else {
      for (int r = 0; r < h; r++) m.row(r);
    }
  }
  // Comes after the rows because a reused image keeps its identity while its pixels are rewritten
  // in place.
  img->Changed();
  return img;
}

}  // namespace orvo::raster
