#include "orvo/internal/vec/rasterizer.h"

#include <algorithm>
#include <cmath>

#include "base/error.h"

namespace orvo::vec {

namespace {

// Curves never flatten into more edges than this, however large they are.
constexpr double kMaxCurveSegments = 100;

// Area that lies left of column 0 piles up in column 0, one deposit per
// column crossed. Beyond this many columns the remaining deposits are made as
// one product, so that an edge far left of the mask costs bounded time.
constexpr int64_t kExactLeftCells = 4096;

// Column and row indices are taken from coordinates through 64-bit floats;
// clamping first keeps absurd (but finite) coordinates from overflowing the
// conversion.
int64_t floorIndex(float v) {
  return static_cast<int64_t>(std::clamp(std::floor(static_cast<double>(v)), -0x1p40, 0x1p40));
}
int64_t ceilIndex(float v) {
  return static_cast<int64_t>(std::clamp(std::ceil(static_cast<double>(v)), -0x1p40, 0x1p40));
}

}  // namespace

namespace detail {

// The integer part of the fused 255·v + 0.5 for coverage v in [0, 1]. The
// product and sum are exact in double wherever the result can reach 1 or
// more, so rounding the double to float once equals the fused operation's
// single rounding, without a fused multiply-add instruction or library call.
int coverageByte(float v) {
  return static_cast<int>(static_cast<float>(255.0 * static_cast<double>(v) + 0.5));
}

}  // namespace detail

namespace {

int64_t segmentCount(double measure) {
  double n = std::ceil(measure);
  // A count that is not a number falls to the minimum.
  if (!(n >= 1)) return 1;
  return static_cast<int64_t>(std::min(n, kMaxCurveSegments));
}

}  // namespace

void Rasterizer::Reset(int64_t width, int64_t height) {
  if (width < 0 || height < 0) base::Fatal("vec: Rasterizer.Reset with a negative size");
  w = width;
  h = height;
  size_t cells = static_cast<size_t>(width) * static_cast<size_t>(height);
  if (acc.capacity() < cells) {
    acc = std::vector<float>(cells);
  } else {
    acc.resize(cells);
    std::fill(acc.begin(), acc.end(), 0.0f);
  }
  open = false;
}

void Rasterizer::MoveTo(float x, float y) {
  ClosePath();
  firstX = x;
  firstY = y;
  penX = x;
  penY = y;
  open = true;
}

void Rasterizer::LineTo(float x, float y) {
  float ax = penX;
  float ay = penY;
  // The pen moves even when the edge deposits nothing.
  penX = x;
  penY = y;
  deposit(ax, ay, x, y);
}

void Rasterizer::QuadTo(float cx, float cy, float x, float y) {
  float p0x = penX;
  float p0y = penY;
  float dx = p0x - 2 * cx + x;
  float dy = p0y - 2 * cy + y;
  double length = std::sqrt(static_cast<double>(std::fma(dx, dx, dy * dy)));
  int64_t n = segmentCount(std::sqrt(2 * length));
  for (int64_t i = 1; i <= n; ++i) {
    float t = static_cast<float>(i) / static_cast<float>(n);
    float u = 1 - t;
    float px = u * u * p0x + 2 * u * t * cx + t * t * x;
    float py = u * u * p0y + 2 * u * t * cy + t * t * y;
    LineTo(px, py);
  }
}

void Rasterizer::CubeTo(float c1x, float c1y, float c2x, float c2y, float x, float y) {
  float p0x = penX;
  float p0y = penY;
  float d1x = p0x - 2 * c1x + c2x;
  float d1y = p0y - 2 * c1y + c2y;
  float d2x = c1x - 2 * c2x + x;
  float d2y = c1y - 2 * c2y + y;
  float m = std::max(std::fma(d1x, d1x, d1y * d1y), std::fma(d2x, d2x, d2y * d2y));
  int64_t n = segmentCount(std::sqrt(3 * std::sqrt(static_cast<double>(m))));
  for (int64_t i = 1; i <= n; ++i) {
    float t = static_cast<float>(i) / static_cast<float>(n);
    float u = 1 - t;
    float px = u * u * u * p0x + 3 * u * u * t * c1x + 3 * u * t * t * c2x + t * t * t * x;
    float py = u * u * u * p0y + 3 * u * u * t * c1y + 3 * u * t * t * c2y + t * t * t * y;
    LineTo(px, py);
  }
}

void Rasterizer::ClosePath() {
  if (!open) return;
  LineTo(firstX, firstY);
  open = false;
}

void Rasterizer::addCell(float* row, int64_t k, float v) const {
  if (k < 0) k = 0;
  if (k < w) row[k] += v;
}

void Rasterizer::deposit(float ax, float ay, float bx, float by) {
  // Coordinates that are not finite have no area to give; skipping them keeps
  // the index arithmetic below defined.
  if (!std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(bx) || !std::isfinite(by)) return;
  float d = 1;
  float tx = ax, ty = ay, ux = bx, uy = by;
  if (by < ay) {
    d = -1;
    tx = bx;
    ty = by;
    ux = ax;
    uy = ay;
  }
  float dy = uy - ty;
  if (dy <= 0 || uy <= 0 || ty >= static_cast<float>(h)) return;
  float slope = (ux - tx) / dy;

  int64_t r = floorIndex(ty);
  float x = tx;
  float yTop = ty;
  if (r < 0) {
    x = std::fma(slope, 0 - ty, tx);
    yTop = 0;
    r = 0;
  }
  int64_t rEnd = std::min(h, ceilIndex(uy));

  for (; r < rEnd; ++r) {
    float* row = acc.data() + r * w;
    float fr = static_cast<float>(r);
    float rowDy = std::min(fr + 1, uy) - std::max(fr, yTop);
    float xNext = std::fma(slope, rowDy, x);
    float a = d * rowDy;
    float x0 = std::min(x, xNext);
    float x1 = std::max(x, xNext);
    int64_t i0 = floorIndex(x0);
    int64_t i1 = ceilIndex(x1);
    float fi0 = static_cast<float>(i0);
    float f = x0 - fi0;

    if (i1 <= i0 + 1) {
      float m = std::fma(0.5f, x + xNext, -fi0);
      addCell(row, i0, std::fma(-a, m, a));
      addCell(row, i0 + 1, a * m);
    } else {
      float s = 1 / (x1 - x0);
      float g = 1 - f;
      float e = 1 + (x1 - static_cast<float>(i1));
      float a0 = ((0.5f * s) * g) * g;
      float am = ((0.5f * s) * e) * e;
      addCell(row, i0, a * a0);
      if (i1 == i0 + 2) {
        addCell(row, i0 + 1, a * (1 - a0 - am));
      } else {
        float a1 = s * (1.5f - f);
        addCell(row, i0 + 1, a * (a1 - a0));
        float v = a * s;
        int64_t k = i0 + 2;
        int64_t kEnd = i1 - 1;
        if (k < 0 && w > 0) {
          int64_t leftEnd = std::min<int64_t>(kEnd, 0);
          int64_t count = leftEnd - k;
          if (count <= kExactLeftCells) {
            for (int64_t i = 0; i < count; ++i) row[0] += v;
          } else {
            row[0] += v * static_cast<float>(count);
          }
          k = leftEnd;
        }
        for (int64_t stop = std::min(kEnd, w); k < stop; ++k) row[k] += v;
        float a2 = a1 + s * static_cast<float>(i1 - i0 - 3);
        addCell(row, i1 - 1, a * (1 - a2 - am));
      }
      addCell(row, i1, a * am);
    }
    x = xNext;
  }
}

void Rasterizer::Mask(std::span<uint8_t> dst, int64_t stride) {
  writeMask(dst, stride, Rule::kNonZero);
}

void Rasterizer::MaskEvenOdd(std::span<uint8_t> dst, int64_t stride) {
  writeMask(dst, stride, Rule::kEvenOdd);
}

void Rasterizer::writeMask(std::span<uint8_t> dst, int64_t stride, Rule rule) {
  ClosePath();
  if (w == 0 || h == 0) return;
  if (stride < w || static_cast<int64_t>(dst.size()) < (h - 1) * stride + w) {
    base::Fatal("vec: Rasterizer mask destination too small");
  }
  for (int64_t y = 0; y < h; ++y) {
    const float* row = acc.data() + y * w;
    uint8_t* out = dst.data() + y * stride;
    float sum = 0;
    for (int64_t x = 0; x < w; ++x) {
      sum += row[x];
      float v = std::fabs(sum);
      switch (rule) {
        case Rule::kNonZero: {
          if (!(v < 1)) v = 1;
          out[x] = static_cast<uint8_t>(detail::coverageByte(v));
          break;
        }
        case Rule::kEvenOdd: {
          float half = 0.5f * v;
          // A winding far beyond any real path would overflow the integer.
          if (!(half < 0x1p62f)) half = 0;
          v = v - 2 * static_cast<float>(static_cast<int64_t>(half));
          if (v > 1) v = 2 - v;
          if (!(v >= 0 && v <= 1)) v = 0;
          out[x] = static_cast<uint8_t>(static_cast<int>(255 * v + 0.5f));
          break;
        }
      }
    }
  }
}

}  // namespace orvo::vec
