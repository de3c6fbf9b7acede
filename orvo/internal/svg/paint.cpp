#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "orvo/internal/svg/pixels.h"
#include "orvo/internal/svg/renderer.h"

namespace orvo::svg {

namespace {

// Clamps to 0..1; a value that is not a number becomes 0.
double unit(double v) {
  if (!(v > 0)) return 0;
  return v > 1 ? 1 : v;
}

// The gradient parameter of a point in gradient space, after spreading; none
// where the gradient does not reach.
std::optional<double> at(const gradient& g, double x, double y) {
  double t = 1;
  if (!g.radial) {
    double dx = g.x2 - g.x1, dy = g.y2 - g.y1;
    double len2 = dx * dx + dy * dy;
    if (len2 != 0) t = (dx * (x - g.x1) + dy * (y - g.y1)) / len2;
  } else if (g.r > 0) {
    double dr = g.r - g.fr;
    double ex = g.cx - g.fx, ey = g.cy - g.fy;
    double px = x - g.fx, py = y - g.fy;
    double a = ex * ex + ey * ey - dr * dr;
    double b = ex * px + ey * py + g.fr * dr;
    double c = px * px + py * py - g.fr * g.fr;
    if (std::fabs(a) < 1e-12) {
      if (b == 0) return std::nullopt;
      t = c / (2 * b);
    } else {
      double d = b * b - a * c;
      if (d < 0) return std::nullopt;
      double root = std::sqrt(d);
      double t1 = (b + root) / a, t2 = (b - root) / a;
      t = std::max(t1, t2);
      if (g.fr + dr * t < 0) {
        t = std::min(t1, t2);
        if (g.fr + dr * t < 0) return std::nullopt;
      }
    }
  }
  switch (g.spread) {
    case Spread::kReflect:
      t = std::fmod(std::fabs(t), 2);
      if (t > 1) t = 2 - t;
      break;
    case Spread::kRepeat:
      t = t - std::floor(t);
      break;
    case Spread::kPad:
      t = std::min(std::max(t, 0.0), 1.0);
      break;
  }
  if (!(t >= 0 && t <= 1)) return std::nullopt;
  return t;
}

rgba stopColor(const stop& s, const rgba& current) {
  rgba c = s.current ? current : s.color;
  c.a = s.opacity * c.a;
  return c;
}

// The gradient's colours at offsets i / 255, premultiplied with opacity.
void lut(const gradient& g, const rgba& current, double opacity, std::array<uint8_t, 4>* table) {
  const std::vector<stop>& s = g.stops;
  size_t j = 0;
  for (int i = 0; i < 256; ++i) {
    double f = i / 255.0;
    while (j + 1 < s.size() && s[j + 1].offset <= f) ++j;
    rgba c;
    if (f <= s[0].offset) {
      c = stopColor(s[0], current);
    } else if (j == s.size() - 1) {
      c = stopColor(s[j], current);
    } else {
      rgba a = stopColor(s[j], current), b = stopColor(s[j + 1], current);
      double k = (f - s[j].offset) / (s[j + 1].offset - s[j].offset);
      c = {a.r + (b.r - a.r) * k, a.g + (b.g - a.g) * k, a.b + (b.b - a.b) * k,
           a.a + (b.a - a.a) * k};
    }
    table[i] = premul(c, opacity);
  }
}

// Calls fn(pixel bytes, coverage, x, y) for every pixel of r with coverage
// above 0 (runs are relative to r's corner), or solid(pixel bytes, count, x,
// y) for a stretch of count pixels from (x, y) covered whole. The runs of one
// row share its fold, so they are walked row by row: each pixel row is
// visited once, left to right.
template <class Fn, class Solid>
void eachCovered(uint8_t* pix, int stride, const irect& r, const vec::coverageRuns& cov, Fn fn,
                 Solid solid) {
  const std::vector<vec::coverageRun>& runs = cov.runs;
  for (size_t first = 0; first < runs.size();) {
    size_t end = first + 1;
    while (end < runs.size() && runs[end].y == runs[first].y) ++end;
    for (int64_t row = 0; row < runs[first].rows; ++row) {
      int y = r.y0 + static_cast<int>(runs[first].y + row);
      uint8_t* line = pix + static_cast<size_t>(y) * stride * 4;
      for (size_t i = first; i < end; ++i) {
        const vec::coverageRun& run = runs[i];
        int x0 = r.x0 + static_cast<int>(run.x0);
        int count = static_cast<int>(run.x1 - run.x0);
        uint8_t* px = line + static_cast<size_t>(x0) * 4;
        if (!run.bytes && run.value == 255) {
          solid(px, count, x0, y);
          continue;
        }
        // The coverage is read before any pixel is written: a pixel's bytes
        // could alias the run and its bytes, which every pixel would
        // otherwise read again.
        if (run.bytes) {
          const uint8_t* coverage = cov.bytes.data() + run.at;
          for (int j = 0; j < count; ++j, px += 4) fn(px, coverage[j], x0 + j, y);
          continue;
        }
        uint32_t k = run.value;
        for (int j = 0; j < count; ++j, px += 4) fn(px, k, x0 + j, y);
      }
    }
    first = end;
  }
}

// Writes count copies of pixel c from px on: one pixel, then copies of what
// is written so far, so that a long stretch goes at the speed of a copy.
void fillPixels(uint8_t* px, size_t total, const std::array<uint8_t, 4>& c) {
  if (total == 0) return;
  std::memcpy(px, c.data(), 4);
  size_t done = 1;
  while (done < total) {
    size_t n = std::min(done, total - done);
    std::memcpy(px + 4 * done, px, 4 * n);
    done += n;
  }
}

}  // namespace

std::array<uint8_t, 4> premul(const rgba& c, double opacity) {
  double alpha = unit(c.a * opacity);
  return {static_cast<uint8_t>(static_cast<int>(255 * unit(c.r) * alpha + 0.5)),
          static_cast<uint8_t>(static_cast<int>(255 * unit(c.g) * alpha + 0.5)),
          static_cast<uint8_t>(static_cast<int>(255 * unit(c.b) * alpha + 0.5)),
          static_cast<uint8_t>(static_cast<int>(255 * alpha + 0.5))};
}

void renderer::paint(struct layer& target, const irect& r, const struct paint& p, double opacity,
                     const struct node& n, const vec::matrix& m) {
  if (p.kind == PaintKind::kColor || p.kind == PaintKind::kCurrent) {
    std::array<uint8_t, 4> c = premul(p.kind == PaintKind::kCurrent ? current : p.color, opacity);
    if (c[3] == 0) return;
    // The colour is spread into lanes once, and held by value so that no
    // pixel written is taken to change it.
    const uint64_t colour = lanes(c.data());
    const bool opaque = c[3] == 255;
    uint32_t whole;
    std::memcpy(&whole, c.data(), 4);
    auto blend = [colour, opaque, whole](uint8_t* px, uint32_t k, int, int) {
      if (k == 255 && opaque) {
        std::memcpy(px, &whole, 4);
        return;
      }
      overScaledLanes(px, colour, k);
    };
    // Opaque stretches are copied from a row of the colour made once per
    // paint (and lengthened as longer stretches come), one copy per stretch.
    size_t ready = 0;
    eachCovered(target.pix.data(), w, r, runs_, blend, [&](uint8_t* px, int count, int x, int y) {
      if (c[3] != 255) {
        for (int i = 0; i < count; ++i) blend(px + 4 * i, 255, x + i, y);
        return;
      }
      size_t n = static_cast<size_t>(count);
      if (ready < n) {
        ready = std::max(n, 2 * ready);
        if (solidRow_.size() < 4 * ready) solidRow_.resize(4 * ready);
        fillPixels(solidRow_.data(), ready, c);
      }
      std::memcpy(px, solidRow_.data(), 4 * n);
    });
    markRuns(target, r);
    target.dirty = target.dirty.unionWith(r);
    return;
  }
  if (p.kind != PaintKind::kRef || !p.grad || p.grad->stops.empty()) return;
  const gradient& g = *p.grad;
  vec::matrix gm = m;
  if (g.bbox) {
    if (n.bbox.w == 0 || n.bbox.h == 0) return;
    gm = gm.mul({n.bbox.w, 0, 0, n.bbox.h, n.bbox.x, n.bbox.y});
  }
  gm = gm.mul(g.m);
  std::optional<vec::matrix> inv = gm.invert();
  if (!inv) return;
  std::array<uint8_t, 4> table[256];
  lut(g, current, opacity, table);
  auto shade = [&](uint8_t* px, uint32_t k, int x, int y) {
    vec::point q = inv->apply({x + 0.5, y + 0.5});
    std::optional<double> t = at(g, q.x, q.y);
    if (!t) return;
    const std::array<uint8_t, 4>& c = table[static_cast<int>(255 * *t + 0.5)];
    overScaled(px, c.data(), k);
  };
  eachCovered(target.pix.data(), w, r, runs_, shade, [&](uint8_t* px, int count, int x, int y) {
    for (int i = 0; i < count; ++i) shade(px + 4 * i, 255, x + i, y);
  });
  markRuns(target, r);
  target.dirty = target.dirty.unionWith(r);
}

void renderer::markRuns(struct layer& target, const irect& r) const {
  if (!target.tracked) return;
  // Runs over the same rows are marked as one while each starts no further
  // on than the stretch after the one where the last ended (an edge's cells
  // of partial cover, then the full stretch inside, or the two sides of a
  // thin stroke): the union of their stretches has no stretch between them.
  const std::vector<vec::coverageRun>& runs = runs_.runs;
  for (size_t i = 0; i < runs.size();) {
    const vec::coverageRun& run = runs[i];
    int64_t x1 = run.x1;
    size_t next = i + 1;
    while (next < runs.size() && runs[next].y == run.y && runs[next].rows == run.rows &&
           (r.x0 + runs[next].x0) / kChunk <= (r.x0 + x1 - 1) / kChunk + 1) {
      x1 = runs[next++].x1;
    }
    int y = r.y0 + static_cast<int>(run.y);
    target.mark({r.x0 + static_cast<int>(run.x0), y, r.x0 + static_cast<int>(x1),
                 y + static_cast<int>(run.rows)});
    i = next;
  }
}

}  // namespace orvo::svg
