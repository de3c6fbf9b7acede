#include "orvo/internal/vec/rasterizer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "base/error.h"

namespace orvo::vec {

namespace {

// Curves never flatten into more edges than this, however large they are.
constexpr double kMaxCurveSegments = 100;

// The band of rows deposited at once holds about this many cells, so that
// its deposits stay in the processor's cache however large the mask is.
constexpr int64_t kBandCells = int64_t{1} << 16;

// Area that lies left of column 0 piles up in column 0, one deposit per
// column crossed. Beyond this many columns the remaining deposits are made as
// one product, so that an edge far left of the mask costs bounded time.
constexpr int64_t kExactLeftCells = 4096;

// A word of crossed bits with at least this many set is cleared as one
// stretch of cells rather than cell by cell.
constexpr int kDenseWord = 8;

// Column and row indices are taken from coordinates through 64-bit floats;
// clamping first keeps absurd (but finite) coordinates from overflowing the
// conversion.
// Within the clamp's range, truncation and one exact comparison give the
// same index without a library call (the whole part of a float is a float).
[[gnu::always_inline]] inline int64_t floorIndex(float v) {
  if (v > -0x1p40f && v < 0x1p40f) {
    int64_t i = static_cast<int64_t>(v);
    return static_cast<float>(i) > v ? i - 1 : i;
  }
  return static_cast<int64_t>(std::clamp(std::floor(static_cast<double>(v)), -0x1p40, 0x1p40));
}
[[gnu::always_inline]] inline int64_t ceilIndex(float v) {
  if (v > -0x1p40f && v < 0x1p40f) {
    int64_t i = static_cast<int64_t>(v);
    return static_cast<float>(i) < v ? i + 1 : i;
  }
  return static_cast<int64_t>(std::clamp(std::ceil(static_cast<double>(v)), -0x1p40, 0x1p40));
}

// t where c holds, else f, chosen without a branch: which way it goes
// depends on where each row of an edge happens to fall, which no branch
// predictor guesses well.
[[gnu::always_inline]] inline float pick(bool c, float t, float f) {
  uint32_t m = 0 - static_cast<uint32_t>(c);
  return std::bit_cast<float>((std::bit_cast<uint32_t>(t) & m) | (std::bit_cast<uint32_t>(f) & ~m));
}

}  // namespace

// The edge walk makes a few fused multiply-adds per row, and the row walks
// step through bit words. Where the processor has the instructions for both
// (x86-64 level 3: fma, bit scans), a second copy of each walk runs them
// inline instead of calling the library or spelling them out. fma is exact by
// definition and floating-point contraction stays off, so both copies give
// the same bits. Clang (the fuzzing build) names the copies' dispatcher apart
// from the function, so that calls from other files find no definition: it
// builds the plain copy only.
#if defined(__x86_64__) && defined(__ELF__) && !defined(__SANITIZE_THREAD__) && !defined(__clang__)
#define VEC_CLONES __attribute__((target_clones("default", "arch=x86-64-v3")))
#else
#define VEC_CLONES
#endif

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

void coverageRuns::clear() {
  runs.clear();
  bytes.clear();
}

void RectangleRuns(float x0, float y0, float x1, float y1, int64_t w, int64_t h,
                   coverageRuns* out) {
  out->clear();
  auto clamp = [](float lo, float hi, int64_t size, int64_t* from, int64_t* to) {
    *from = static_cast<int64_t>(
        std::clamp(static_cast<double>(std::min(lo, hi)), 0.0, static_cast<double>(size)));
    *to = static_cast<int64_t>(
        std::clamp(static_cast<double>(std::max(lo, hi)), 0.0, static_cast<double>(size)));
  };
  int64_t left = 0, right = 0, top = 0, bottom = 0;
  clamp(x0, x1, w, &left, &right);
  clamp(y0, y1, h, &top, &bottom);
  if (left >= right || top >= bottom) return;
  out->runs.push_back({top, bottom - top, left, right, /*bytes=*/false, 255, 0});
}

void Rasterizer::Reset(int64_t width, int64_t height) {
  if (width < 0 || height < 0) base::Fatal("vec: Rasterizer.Reset with a negative size");
  // Every sweep leaves the band zero, so only its size changes here.
  w = width;
  h = height;
  words = (width + 63) / 64;
  summaryWords = (words + 63) / 64;
  bandRows = std::clamp<int64_t>(kBandCells / std::max<int64_t>(width, 1), 1,
                                 std::max<int64_t>(height, 1));
  rowsFrom = h;
  rowsTo = 0;
  edges.clear();
  size_t cells = static_cast<size_t>(width) * static_cast<size_t>(bandRows);
  if (acc.size() < cells) acc.resize(cells);
  size_t bitWords = static_cast<size_t>(words) * static_cast<size_t>(bandRows);
  if (crossed.size() < bitWords) crossed.resize(bitWords);
  size_t summary = static_cast<size_t>(summaryWords) * static_cast<size_t>(bandRows);
  if (touched.size() < summary) touched.resize(summary);
  open = false;
}

[[gnu::always_inline]] inline void Rasterizer::addEdge(float ax, float ay, float bx, float by) {
  // Coordinates that are not finite have no area to give; skipping them keeps
  // the index arithmetic below defined.
  if (!std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(bx) || !std::isfinite(by)) return;
  // A mask without columns has no cell to take area, not even column 0.
  if (w == 0) return;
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
  if (r >= rEnd) return;
  rowsFrom = std::min(rowsFrom, r);
  rowsTo = std::max(rowsTo, rEnd);
  edges.push_back({d, x, yTop, uy, slope, r, rEnd});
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
  addEdge(ax, ay, x, y);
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

void Rasterizer::Polygon(std::span<const point> points, double left, double top) {
  // One call for the whole polyline, so that its edges go in without a call
  // per point.
  MoveTo(static_cast<float>(points[0].x - left), static_cast<float>(points[0].y - top));
  for (size_t j = 1; j < points.size(); ++j) {
    float x = static_cast<float>(points[j].x - left);
    float y = static_cast<float>(points[j].y - top);
    addEdge(penX, penY, x, y);
    penX = x;
    penY = y;
  }
  ClosePath();
}

namespace {

// One row of the band as deposit walks it down. The row's pointers and the
// band's sizes live in this local rather than being read from the
// rasterizer: its stores of marks (64-bit words) could alias the
// rasterizer's 64-bit size members, which every row would then read again.
struct bandRow {
  float* cells;
  uint64_t* bits;
  uint64_t* summary;
  int64_t w;
  int64_t words;
  int64_t summaryWords;

  [[gnu::always_inline]] void next() {
    cells += w;
    bits += words;
    summary += summaryWords;
  }
  [[gnu::always_inline]] void mark(int64_t k) {
    int64_t i = k >> 6;
    bits[i] |= uint64_t{1} << (k & 63);
    summary[i >> 6] |= uint64_t{1} << (i & 63);
  }
  [[gnu::always_inline]] void markRange(int64_t from, int64_t to) {
    // Most ranges are a row's few cells of one edge, inside one word.
    if (from < to && (from >> 6) == ((to - 1) >> 6)) {
      int64_t i = from >> 6;
      bits[i] |= (~uint64_t{0} >> (64 - (to - from))) << (from & 63);
      summary[i >> 6] |= uint64_t{1} << (i & 63);
      return;
    }
    while (from < to) {
      int64_t i = from >> 6;
      int64_t lo = from & 63;
      int64_t hi = std::min<int64_t>(64, lo + (to - from));
      uint64_t span = hi - lo == 64 ? ~uint64_t{0} : ((uint64_t{1} << (hi - lo)) - 1) << lo;
      bits[i] |= span;
      summary[i >> 6] |= uint64_t{1} << (i & 63);
      from += hi - lo;
    }
  }
  // Area left of column 0 piles up in column 0; area right of the mask is
  // dropped.
  [[gnu::always_inline]] void addCell(int64_t k, float v) {
    if (k < 0) k = 0;
    if (k >= w) return;
    cells[k] += v;
    mark(k);
  }
  // Most rows of an edge deposit into two neighbouring cells; inside the mask
  // they take their marks together, else one at a time (clamped as ever).
  [[gnu::always_inline]] void addPair(int64_t k, float v0, float v1) {
    if (k < 0 || k + 1 >= w || (k & 63) == 63) {
      addCell(k, v0);
      addCell(k + 1, v1);
      return;
    }
    cells[k] += v0;
    cells[k + 1] += v1;
    int64_t i = k >> 6;
    bits[i] |= uint64_t{3} << (k & 63);
    summary[i >> 6] |= uint64_t{1} << (i & 63);
  }
};

}  // namespace

VEC_CLONES void Rasterizer::deposit(edge& e, int64_t stop) {
  float d = e.d;
  float x = e.x;
  float yTop = e.yTop;
  float uy = e.uy;
  float slope = e.slope;
  int64_t r = e.r;
  int64_t rEnd = std::min(e.rEnd, stop);
  e.r = rEnd;
  int64_t band = r - bandTop;
  bandRow row{acc.data() + band * w,
              crossed.data() + band * words,
              touched.data() + band * summaryWords,
              w,
              words,
              summaryWords};

  if (slope == 0) {
    // A vertical edge: the general step below keeps x exactly, so every row
    // deposits into the same two cells, and every whole row (rowDy exactly
    // 1) the same two amounts.
    int64_t i0 = floorIndex(x);
    float m = std::fma(0.5f, x + x, -static_cast<float>(i0));
    float whole0 = std::fma(-d, m, d);
    float whole1 = d * m;
    for (; r < rEnd; ++r, row.next()) {
      float fr = static_cast<float>(r);
      float rowDy = std::min(fr + 1, uy) - std::max(fr, yTop);
      if (rowDy == 1) {
        row.addPair(i0, whole0, whole1);
        continue;
      }
      float a = d * rowDy;
      row.addPair(i0, std::fma(-a, m, a), a * m);
    }
    return;
  }

  // Where every x the edge reaches lies in [0, 2^30), floor is truncation
  // and ceiling one comparison more: the same indices with fewer steps. The
  // steps of x are rounded sums that move one way, so x stays between its
  // start and where it ends: within a row's slope of the line's end at row
  // rEnd, give or take half a float step of the largest x for each row.
  double rowsLeft = static_cast<double>(rEnd) - std::max(static_cast<double>(r), double{yTop});
  double xFar = x + static_cast<double>(slope) * rowsLeft;
  double reach = std::max(std::fabs(double{x}), std::fabs(xFar));
  double margin = 1 + std::fabs(double{slope}) + rowsLeft * reach * 0x1p-23;
  bool nonNegative = std::min(double{x}, xFar) - margin >= 0 && reach + margin < 0x1p30;
  auto ceilNonNegative = [](float v) __attribute__((always_inline)) {
    int64_t i = static_cast<int64_t>(v);
    return static_cast<float>(i) < v ? i + 1 : i;
  };
  // Where, besides, every x stays two cells short of the row's end, no cell
  // an edge row reaches is clamped, and a row that spans at most two cell
  // boundaries (the common case for all but nearly level edges) deposits
  // into three cells without branching on how many it crosses: the one
  // cell case adds zero to the third, which leaves every sum as it was
  // (no cell holds -0, the only value adding +0 would change).
  if (nonNegative && std::max(double{x}, xFar) + margin < static_cast<double>(w - 2)) {
    for (; r < rEnd; ++r, row.next()) {
      float fr = static_cast<float>(r);
      float rowDy = std::min(fr + 1, uy) - std::max(fr, yTop);
      float xNext = std::fma(slope, rowDy, x);
      float a = d * rowDy;
      float x0 = std::min(x, xNext);
      float x1 = std::max(x, xNext);
      int64_t i0 = static_cast<int64_t>(x0);
      int64_t i1 = ceilNonNegative(x1);
      float fi0 = static_cast<float>(i0);
      float f = x0 - fi0;
      float* cells = row.cells + i0;
      if (i1 <= i0 + 2) {
        bool one = i1 <= i0 + 1;
        float m = std::fma(0.5f, x + xNext, -fi0);
        float s = 1 / (x1 - x0);
        float g = 1 - f;
        float e = 1 + (x1 - static_cast<float>(i1));
        float a0 = ((0.5f * s) * g) * g;
        float am = ((0.5f * s) * e) * e;
        cells[0] += pick(one, std::fma(-a, m, a), a * a0);
        cells[1] += pick(one, a * m, a * (1 - a0 - am));
        cells[2] += pick(one, 0.0f, a * am);
        uint64_t marks = 7 - 4 * uint64_t{one};
        int64_t i = i0 >> 6;
        int64_t shift = i0 & 63;
        row.bits[i] |= marks << shift;
        row.summary[i >> 6] |= uint64_t{1} << (i & 63);
        // Marks that reach past the word go on into the next.
        uint64_t spill = (marks >> 1) >> (63 - shift);
        if (spill != 0) {
          row.bits[i + 1] |= spill;
          row.summary[(i + 1) >> 6] |= uint64_t{1} << ((i + 1) & 63);
        }
        x = xNext;
        continue;
      }
      float s = 1 / (x1 - x0);
      float g = 1 - f;
      float e = 1 + (x1 - static_cast<float>(i1));
      float a0 = ((0.5f * s) * g) * g;
      float am = ((0.5f * s) * e) * e;
      float a1 = s * (1.5f - f);
      cells[0] += a * a0;
      cells[1] += a * (a1 - a0);
      float v = a * s;
      for (int64_t k = i0 + 2; k < i1 - 1; ++k) row.cells[k] += v;
      float a2 = a1 + s * static_cast<float>(i1 - i0 - 3);
      row.cells[i1 - 1] += a * (1 - a2 - am);
      row.cells[i1] += a * am;
      row.markRange(i0, i1 + 1);
      x = xNext;
    }
    e.x = x;
    return;
  }
  auto rows = [&]<bool kNonNegative>() __attribute__((always_inline)) {
    for (; r < rEnd; ++r, row.next()) {
      float fr = static_cast<float>(r);
      float rowDy = std::min(fr + 1, uy) - std::max(fr, yTop);
      float xNext = std::fma(slope, rowDy, x);
      float a = d * rowDy;
      float x0 = std::min(x, xNext);
      float x1 = std::max(x, xNext);
      int64_t i0 = kNonNegative ? static_cast<int64_t>(x0) : floorIndex(x0);
      int64_t i1 = kNonNegative ? ceilNonNegative(x1) : ceilIndex(x1);
      float fi0 = static_cast<float>(i0);
      float f = x0 - fi0;

      if (i1 <= i0 + 1) {
        float m = std::fma(0.5f, x + xNext, -fi0);
        row.addPair(i0, std::fma(-a, m, a), a * m);
      } else {
        float s = 1 / (x1 - x0);
        float g = 1 - f;
        float e = 1 + (x1 - static_cast<float>(i1));
        float a0 = ((0.5f * s) * g) * g;
        float am = ((0.5f * s) * e) * e;
        if (i0 >= 0 && i1 < row.w) {
          // Every cell lies inside the row, so none is clamped: each takes its
          // one deposit directly, and the marks go in as one range.
          row.cells[i0] += a * a0;
          if (i1 == i0 + 2) {
            row.cells[i0 + 1] += a * (1 - a0 - am);
          } else {
            float a1 = s * (1.5f - f);
            row.cells[i0 + 1] += a * (a1 - a0);
            float v = a * s;
            for (int64_t k = i0 + 2; k < i1 - 1; ++k) row.cells[k] += v;
            float a2 = a1 + s * static_cast<float>(i1 - i0 - 3);
            row.cells[i1 - 1] += a * (1 - a2 - am);
          }
          row.cells[i1] += a * am;
          row.markRange(i0, i1 + 1);
          x = xNext;
          continue;
        }
        row.addCell(i0, a * a0);
        if (i1 == i0 + 2) {
          row.addCell(i0 + 1, a * (1 - a0 - am));
        } else {
          float a1 = s * (1.5f - f);
          row.addCell(i0 + 1, a * (a1 - a0));
          float v = a * s;
          int64_t k = i0 + 2;
          int64_t kEnd = i1 - 1;
          if (k < 0 && row.w > 0) {
            int64_t leftEnd = std::min<int64_t>(kEnd, 0);
            int64_t count = leftEnd - k;
            if (count <= kExactLeftCells) {
              for (int64_t i = 0; i < count; ++i) row.cells[0] += v;
            } else {
              row.cells[0] += v * static_cast<float>(count);
            }
            row.mark(0);
            k = leftEnd;
          }
          int64_t stop = std::min(kEnd, row.w);
          if (k < stop) row.markRange(k, stop);
          for (; k < stop; ++k) row.cells[k] += v;
          float a2 = a1 + s * static_cast<float>(i1 - i0 - 3);
          row.addCell(i1 - 1, a * (1 - a2 - am));
        }
        row.addCell(i1, a * am);
      }
      x = xNext;
    }
  };
  if (nonNegative) {
    rows.template operator()<true>();
  } else {
    rows.template operator()<false>();
  }
  e.x = x;
}

void Rasterizer::Mask(std::span<uint8_t> dst, int64_t stride) {
  writeMask(dst, stride, Rule::kNonZero);
}

void Rasterizer::MaskEvenOdd(std::span<uint8_t> dst, int64_t stride) {
  writeMask(dst, stride, Rule::kEvenOdd);
}

namespace {

template <Rasterizer::Rule rule>
[[gnu::always_inline]] inline uint8_t coverageOf(float sum) {
  float v = std::fabs(sum);
  switch (rule) {
    case Rasterizer::Rule::kNonZero:
      // Full cover, the commonest inside shapes, is coverageByte(1). Below
      // it, coverageByte is the fused rounding, which the copy for
      // processors of level 3 makes in one instruction.
      if (!(v < 1)) return 255;
      return static_cast<uint8_t>(static_cast<int>(std::fma(255.0f, v, 0.5f)));
    case Rasterizer::Rule::kEvenOdd: {
      // Below 2, the commonest windings, the fold keeps v under 1 and takes
      // 2 - v from 1 up (exact there), as the general fold below does.
      if (v < 1) return static_cast<uint8_t>(static_cast<int>(255 * v + 0.5f));
      if (v < 2) return static_cast<uint8_t>(static_cast<int>(255 * (2 - v) + 0.5f));
      float half = 0.5f * v;
      // A winding far beyond any real path would overflow the integer.
      if (!(half < 0x1p62f)) half = 0;
      v = v - 2 * static_cast<float>(static_cast<int64_t>(half));
      if (v > 1) v = 2 - v;
      if (!(v >= 0 && v <= 1)) v = 0;
      return static_cast<uint8_t>(static_cast<int>(255 * v + 0.5f));
    }
  }
  return 0;
}

}  // namespace

namespace {

// Whether the runs of c from first on (the row just made, its bytes from
// firstBytes on) repeat those from last to first, bytes included, and
// those reach row y, the row just made, from the row before.
[[gnu::always_inline]] inline bool sameRuns(const coverageRuns& c, size_t last, size_t lastBytes,
                                            size_t first, size_t firstBytes, int64_t y) {
  size_t n = c.runs.size() - first;
  if (n == 0 || first - last != n) return false;
  if (c.runs[last].y + c.runs[last].rows != y) return false;
  for (size_t i = 0; i < n; ++i) {
    const coverageRun& a = c.runs[last + i];
    const coverageRun& b = c.runs[first + i];
    if (a.x0 != b.x0 || a.x1 != b.x1 || a.bytes != b.bytes || a.value != b.value) return false;
  }
  auto bytes = c.bytes.begin();
  return c.bytes.size() - firstBytes == firstBytes - lastBytes &&
         std::equal(bytes + static_cast<std::ptrdiff_t>(firstBytes), c.bytes.end(),
                    bytes + static_cast<std::ptrdiff_t>(lastBytes));
}

}  // namespace

// The walks below are inlined into their callers so that the processor
// level copies of those (VEC_CLONES) take them along.
template <class Fn>
[[gnu::always_inline]] inline void Rasterizer::eachCrossedWord(int64_t y, Fn fn) const {
  // The count is read once: fn may store 64-bit words, which could alias it.
  const int64_t n = summaryWords;
  const uint64_t* summary = touched.data() + (y - bandTop) * n;
  for (int64_t j = 0; j < n; ++j) {
    for (uint64_t word = summary[j]; word != 0; word &= word - 1) {
      fn(j * 64 + std::countr_zero(word));
    }
  }
}

template <class Fn>
[[gnu::always_inline]] inline void Rasterizer::eachRun(int64_t y, Rule rule, Fn run) {
  // Cells without deposits add exactly zero to the running sum, so the sum,
  // and the coverage, stay as they are from one crossed cell to the next.
  // Runs of one value are handed over whole: the run being gathered goes on
  // over gaps and over crossed cells that leave its value as it is. Each
  // cell, word of marks and the row's summary is cleared once read, which
  // leaves the row zero without a second walk.
  float* row = acc.data() + (y - bandTop) * w;
  uint64_t* bits = crossed.data() + (y - bandTop) * words;
  auto walk = [&]<Rule R>() __attribute__((always_inline)) {
    float sum = 0;
    int64_t from = 0;
    uint8_t value = coverageOf<R>(0);
    eachCrossedWord(
        y, [&](int64_t i) __attribute__((always_inline)) {
          uint64_t marks = bits[i];
          bits[i] = 0;
          for (uint64_t word = marks; word != 0; word &= word - 1) {
            int64_t c = i * 64 + std::countr_zero(word);
            sum += row[c];
            row[c] = 0;
            uint8_t v = coverageOf<R>(sum);
            if (v == value) continue;
            if (c > from) run(from, c, value);
            from = c;
            value = v;
          }
        });
    if (from < w) run(from, w, value);
  };
  if (rule == Rule::kNonZero) {
    walk.template operator()<Rule::kNonZero>();
  } else {
    walk.template operator()<Rule::kEvenOdd>();
  }
  std::fill_n(touched.data() + (y - bandTop) * summaryWords, summaryWords, 0);
}

[[gnu::always_inline]] inline void Rasterizer::clearRow(int64_t y) {
  float* cells = acc.data() + (y - bandTop) * w;
  uint64_t* bits = crossed.data() + (y - bandTop) * words;
  eachCrossedWord(
      y, [&](int64_t i) __attribute__((always_inline)) {
        uint64_t word = bits[i];
        float* span = cells + i * 64;
        // A word crossed in many cells is cleared from its first to its
        // last in one go; the cells between hold zero already.
        if (std::popcount(word) >= kDenseWord) {
          std::fill(span + std::countr_zero(word), span + 64 - std::countl_zero(word), 0.0f);
        } else {
          for (; word != 0; word &= word - 1) span[std::countr_zero(word)] = 0;
        }
        bits[i] = 0;
      });
  std::fill_n(touched.data() + (y - bandTop) * summaryWords, summaryWords, 0);
}

[[gnu::always_inline]] inline bool Rasterizer::sameDeposits(int64_t a, int64_t b) const {
  const uint64_t* summaryA = touched.data() + (a - bandTop) * summaryWords;
  const uint64_t* summaryB = touched.data() + (b - bandTop) * summaryWords;
  for (int64_t j = 0; j < summaryWords; ++j) {
    if (summaryA[j] != summaryB[j]) return false;
  }
  const uint64_t* bitsA = crossed.data() + (a - bandTop) * words;
  const uint64_t* bitsB = crossed.data() + (b - bandTop) * words;
  const float* rowA = acc.data() + (a - bandTop) * w;
  const float* rowB = acc.data() + (b - bandTop) * w;
  bool same = true;
  eachCrossedWord(
      a, [&](int64_t i) __attribute__((always_inline)) {
        if (!same) return;
        if (bitsA[i] != bitsB[i]) {
          same = false;
          return;
        }
        for (uint64_t word = bitsA[i]; word != 0; word &= word - 1) {
          int64_t c = i * 64 + std::countr_zero(word);
          // Bit patterns, not values: the running sums then match bit for bit.
          if (std::bit_cast<uint32_t>(rowA[c]) != std::bit_cast<uint32_t>(rowB[c])) {
            same = false;
            return;
          }
        }
      });
  return same;
}

template <class Fn>
[[gnu::always_inline]] inline void Rasterizer::sweep(Fn row) {
  // A path within one band needs no order and no list of active edges: each
  // edge, in the order drawn, deposits all its rows from a copy of its own.
  bool oneBand = rowsTo - rowsFrom <= bandRows;
  // Edges in the order of their first row; those of one row in the order
  // drawn.
  byStart.clear();
  active.clear();
  if (!oneBand) {
    sweepEdges = edges;
    for (size_t i = 0; i < sweepEdges.size(); ++i) byStart.push_back(static_cast<uint32_t>(i));
    std::sort(byStart.begin(), byStart.end(), [&](uint32_t a, uint32_t b) {
      return sweepEdges[a].r < sweepEdges[b].r || (sweepEdges[a].r == sweepEdges[b].r && a < b);
    });
  }
  size_t next = 0;
  for (bandTop = rowsFrom; bandTop < rowsTo; bandTop += bandRows) {
    int64_t bottom = std::min(bandTop + bandRows, rowsTo);
    // Active edges stay in the order drawn, so that every cell takes its
    // deposits in the order a single pass over the edges gives them.
    size_t held = active.size();
    while (next < byStart.size() && sweepEdges[byStart[next]].r < bottom) {
      active.push_back(byStart[next++]);
    }
    if (active.size() > held) {
      std::sort(active.begin() + static_cast<std::ptrdiff_t>(held), active.end());
      merged.resize(active.size());
      std::merge(active.begin(), active.begin() + static_cast<std::ptrdiff_t>(held),
                 active.begin() + static_cast<std::ptrdiff_t>(held), active.end(), merged.begin());
      active.swap(merged);
    }
    if (oneBand) {
      for (const edge& drawn : edges) {
        edge e = drawn;
        deposit(e, bottom);
      }
    } else {
      for (uint32_t i : active) deposit(sweepEdges[i], bottom);
      std::erase_if(active, [&](uint32_t i) { return sweepEdges[i].r >= sweepEdges[i].rEnd; });
    }
    for (int64_t y = bandTop; y < bottom; ++y) row(y, bottom);
  }
  bandTop = 0;
}

VEC_CLONES void Rasterizer::writeMask(std::span<uint8_t> dst, int64_t stride, Rule rule) {
  ClosePath();
  if (w == 0 || h == 0) return;
  if (stride < w || static_cast<int64_t>(dst.size()) < (h - 1) * stride + w) {
    base::Fatal("vec: Rasterizer mask destination too small");
  }
  for (int64_t y = 0; y < h; ++y) {
    if (y >= rowsFrom && y < rowsTo) continue;
    std::memset(dst.data() + y * stride, 0, static_cast<size_t>(w));
  }
  sweep([&](int64_t y, int64_t) __attribute__((always_inline)) {
    uint8_t* out = dst.data() + y * stride;
    eachRun(
        y, rule, [&](int64_t x0, int64_t x1, uint8_t value) __attribute__((always_inline)) {
          if (x1 - x0 == 1) {
            out[x0] = value;
          } else {
            std::memset(out + x0, value, static_cast<size_t>(x1 - x0));
          }
        });
  });
}

VEC_CLONES void Rasterizer::Runs(Rule rule, coverageRuns* out) {
  ClosePath();
  out->clear();
  // Each row's runs and bytes go straight onto the lists and are taken off
  // again when they repeat the row before: most rows differ from the row
  // before, and copying them over from a stage of their own cost more than
  // taking the few repeats back.
  std::vector<coverageRun>& runs = out->runs;
  std::vector<uint8_t>& bytes = out->bytes;
  // The runs of the row before, which a row of the same runs extends.
  size_t last = 0;
  size_t lastBytes = 0;
  // Whether row y took the same deposits as the row before, found while
  // that row still held them (its walk clears it).
  bool repeats = false;
  sweep([&](int64_t y, int64_t bottom) __attribute__((always_inline)) {
    bool nextRepeats = y + 1 < bottom && sameDeposits(y, y + 1);
    // A row that took the same deposits as the row before has its coverage,
    // so the runs that end the list (none for an empty row) extend over it.
    if (repeats) {
      repeats = nextRepeats;
      for (size_t i = last; i < runs.size(); ++i) ++runs[i].rows;
      clearRow(y);
      return;
    }
    repeats = nextRepeats;
    size_t first = runs.size();
    size_t firstBytes = bytes.size();
    eachRun(
        y, rule, [&](int64_t x0, int64_t x1, uint8_t value) __attribute__((always_inline)) {
          if (value == 0) return;
          // A lone fully covered cell stays a run of its value, so that a fill
          // paints it as it paints the stretches of full coverage.
          if (x1 - x0 > 1 || value == 255) {
            runs.push_back({y, 1, x0, x1, /*bytes=*/false, value, 0});
            return;
          }
          if (runs.size() > first && runs.back().bytes && runs.back().x1 == x0) {
            runs.back().x1 = x1;
            bytes.push_back(value);
            return;
          }
          runs.push_back({y, 1, x0, x1, /*bytes=*/true, 0, bytes.size()});
          bytes.push_back(value);
        });
    if (sameRuns(*out, last, lastBytes, first, firstBytes, y)) {
      runs.resize(first);
      bytes.resize(firstBytes);
      for (size_t i = last; i < first; ++i) ++runs[i].rows;
      return;
    }
    last = first;
    lastBytes = firstBytes;
  });
}

}  // namespace orvo::vec
