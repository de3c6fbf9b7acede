#include <algorithm>
#include <cstring>

#include "orvo/internal/svg/pixels.h"
#include "orvo/internal/svg/renderer.h"

namespace orvo::svg {

namespace {

vec::matrix boxMatrix(const vec::box& b) { return {b.w, 0, 0, b.h, b.x, b.y}; }

}  // namespace

void renderer::clip(struct layer& l, const clipDef& def, const struct node& n,
                    const vec::matrix& m) {
  if (l.dirty.empty()) return;
  std::vector<uint8_t> coverage = clipMask(l.dirty, def, n, m);
  scale(l, coverage);
}

std::vector<uint8_t> renderer::clipMask(const irect& r, const clipDef& def, const struct node& n,
                                        const vec::matrix& m) {
  std::vector<uint8_t> out(static_cast<size_t>(r.width()) * static_cast<size_t>(r.height()), 0);
  vec::matrix c = m.mul(def.m);
  if (def.bbox) {
    if (!n.hasBox || n.bbox.w == 0 || n.bbox.h == 0) return out;
    c = c.mul(boxMatrix(n.bbox));
  }
  for (const struct node* kid : def.kids) clipNode(*kid, c, r, out);
  if (def.clip) {
    std::vector<uint8_t> other = clipMask(r, *def.clip, n, m);
    for (size_t i = 0; i < out.size(); ++i)
      out[i] = static_cast<uint8_t>(div255(out[i] * other[i]));
  }
  return out;
}

void renderer::clipNode(const struct node& kid, const vec::matrix& c, const irect& r,
                        std::vector<uint8_t>& out) {
  vec::matrix ck = c.mul(kid.m);
  if (!kid.shape) {
    for (const struct node* k : kid.kids) clipNode(*k, ck, r, out);
    return;
  }
  flat_.reset();
  kid.shape->path.flatten(vec::Space::kDevice, flat_, ck);
  irect cr;
  if (!coverRuns(flat_, kid.shape->evenOdd, &cr)) return;
  // The union of this shape's coverage with what the mask holds, over the
  // part of the coverage inside the mask's rectangle. Pixels in no run have
  // coverage 0, which leaves the mask as it is, and full coverage makes 255
  // whatever the mask held.
  for (const vec::coverageRun& run : runs_.runs) {
    int runX0 = cr.x0 + static_cast<int>(run.x0);
    int x0 = std::max(runX0, r.x0), x1 = std::min(cr.x0 + static_cast<int>(run.x1), r.x1);
    int y0 = std::max(cr.y0 + static_cast<int>(run.y), r.y0);
    int y1 = std::min(cr.y0 + static_cast<int>(run.y + run.rows), r.y1);
    if (x0 >= x1 || y0 >= y1) continue;
    for (int y = y0; y < y1; ++y) {
      uint8_t* mv = out.data() + static_cast<size_t>(y - r.y0) * r.width();
      if (!run.bytes && run.value == 255) {
        std::memset(mv + (x0 - r.x0), 255, static_cast<size_t>(x1 - x0));
        continue;
      }
      for (int x = x0; x < x1; ++x) {
        uint32_t b = mv[x - r.x0];
        uint32_t k = run.bytes ? runs_.bytes[run.at + static_cast<size_t>(x - runX0)] : run.value;
        mv[x - r.x0] = static_cast<uint8_t>(b + k - div255(b * k));
      }
    }
  }
}

void renderer::mask(struct layer& l, const maskDef& def, const struct node& n,
                    const vec::matrix& m) {
  const irect d = l.dirty;
  if (d.empty()) return;
  size_t area = static_cast<size_t>(d.width()) * static_cast<size_t>(d.height());
  vec::box region = def.region;
  vec::matrix contentMatrix = m;
  if (def.units || def.content) {
    if (!n.hasBox || n.bbox.w == 0 || n.bbox.h == 0) {
      maskValues_.assign(area, 0);
      scale(l, maskValues_);
      return;
    }
    const vec::box& b = n.bbox;
    if (def.units)
      region = {b.x + b.w * region.x, b.y + b.h * region.y, b.w * region.w, b.h * region.h};
    if (def.content) contentMatrix = m.mul(boxMatrix(b));
  }
  std::unique_ptr<struct layer> ml = layer(Purpose::kEffect);
  // Beyond the layer cap the mask is left out, as other effects are.
  if (!ml) return;
  for (const struct node* kid : def.kids) node(*kid, *ml, 1, contentMatrix);
  // Nested draws above are done, so the shared scratch is free again.
  maskValues_.resize(area);
  size_t i = 0;
  for (int y = d.y0; y < d.y1; ++y) {
    const uint8_t* p = ml->pix.data() + (static_cast<size_t>(y) * w + d.x0) * 4;
    for (int x = d.x0; x < d.x1; ++x, p += 4) {
      if (def.alpha) {
        maskValues_[i++] = p[3];
        continue;
      }
      uint32_t lum = (54 * p[0] + 183 * p[1] + 19 * p[2] + 128) >> 8;
      maskValues_[i++] = static_cast<uint8_t>(std::min<uint32_t>(255, lum));
    }
  }
  release(std::move(ml));

  vec::path regionPath;
  regionPath.rect(region.x, region.y, region.w, region.h, 0, 0);
  flat_.reset();
  regionPath.flatten(vec::Space::kDevice, flat_, m);
  irect cr;
  bool covered = cover(flat_, /*evenOdd=*/false, &cr);
  i = 0;
  for (int y = d.y0; y < d.y1; ++y) {
    for (int x = d.x0; x < d.x1; ++x, ++i) {
      if (!covered || x < cr.x0 || x >= cr.x1 || y < cr.y0 || y >= cr.y1) {
        maskValues_[i] = 0;
        continue;
      }
      uint32_t k = cov_[static_cast<size_t>(y - cr.y0) * cr.width() + (x - cr.x0)];
      maskValues_[i] = static_cast<uint8_t>(div255(maskValues_[i] * k));
    }
  }
  scale(l, maskValues_);
}

}  // namespace orvo::svg
