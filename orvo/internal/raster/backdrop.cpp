/*
 * Builds the backdrop image in up to three passes: block averages into img.Pix, a blur along rows
 * into tmp_, and a blur along columns back into img.Pix. read sets the shared state, run records
 * the current pass in pass_, and line picks the work from it, so one pass must be complete before
 * the next begins. Each line writes only its own row or column of the output, which lets workers
 * share the buffers.
 */
#include "orvo/internal/raster/backdrop.h"

#include <algorithm>

#include "orvo/internal/raster/blur_image.h"

namespace orvo::raster::detail {
namespace {

// One worker per this much work (samples read).
constexpr int64_t kBackdropWorkPerWorker = 65536;

}  // namespace

// The callback captures this, so it is tied to this very object; a copied team would still call
// into the original.
backdrop::backdrop() : lines_([this](int, int l) { line(l); }) {}

void backdrop::read(const target& frame, const scene::Backdrop& geometry, int workers) {
  frame_ = frame;
  workers_ = workers;
  // Cutting the area to the frame keeps the coordinates that average clamps to it on real pixels.
  // Down is raised to at least 1 because average divides by its square.
  img.Area = geometry.Area.Intersect(scene::IRect{{0, 0}, {frame.w, frame.h}});
  img.Down = std::max(geometry.Down, 1);
  img.Sigma = geometry.Sigma;
  img.Radius = std::max(geometry.Radius, 0);
  // The size in texels depends on the Area and Down just set: a 5x2 area with Down 2 gives 3x1.
  scene::IPoint size = static_cast<const scene::Backdrop&>(img).Size();
  img.W = size.X;
  img.H = size.Y;
  size_t n = static_cast<size_t>(img.W) * static_cast<size_t>(img.H) * 4;
  img.Pix.resize(n);
  tmp_.resize(n);
  if (n == 0) return;
  int64_t down = img.Down;
  run(pass::kAverage, img.H, down * img.W * down);
  // Without a radius the averages are already the result.
  if (img.Radius <= 0) return;
  weights_.resize(static_cast<size_t>(img.Radius) + 1);
  total_ = blurWeights(img.Sigma, img.Radius, &weights_);
  int64_t taps = 2 * static_cast<int64_t>(img.Radius) + 1;
  run(pass::kRows, img.H, taps * img.W);
  run(pass::kColumns, img.W, taps * img.H);
}

void backdrop::run(pass p, int lines, int64_t workPerLine) {
  pass_ = p;
  // Less than one full share of work rounds down to 0 workers and stays on the calling thread. 100
  // lines of 4000 samples give 400000 / 65536 = 6, before the caps. A positive workers_ replaces
  // the computed number.
  int64_t work = static_cast<int64_t>(lines) * workPerLine / kBackdropWorkPerWorker;
  int n = static_cast<int>(std::min<int64_t>({work, processors(), kMaxWorkers}));
  if (workers_ > 0) n = workers_;
  if (n > 1) {
    lines_.run(n, lines);
    return;
  }
  for (int l = 0; l < lines; l++) line(l);
}

void backdrop::line(int l) {
  int stride = img.W * 4;
  switch (pass_) {
    case pass::kAverage:
      average(l);
      return;
    case pass::kRows:
      // Along a row, texels lie 4 floats apart and lines a stride apart; the column pass swaps the
      // two. Source and destination differ in both, so no texel is overwritten while a neighbour
      // still needs it.
      blur(tmp_.data(), img.Pix.data(), 4, stride, img.W, l);
      return;
    case pass::kColumns:
      blur(img.Pix.data(), tmp_.data(), stride, 4, img.H, l);
      return;
  }
}

void backdrop::average(int row) {
  const int down = img.Down;
  const float area = static_cast<float>(down * down);
  const scene::IRect& a = img.Area;
  float* out = img.Pix.data() + static_cast<size_t>(row) * static_cast<size_t>(img.W) * 4;
  for (int col = 0; col < img.W; col++) {
    float sum[4] = {0, 0, 0, 0};
    for (int dy = 0; dy < down; dy++) {
      // Blocks that stick out of the area repeat its last row or column, so the divisor stays down
      // * down for all of them.
      int y = std::min(a.Min.Y + row * down + dy, a.Max.Y - 1);
      for (int dx = 0; dx < down; dx++) {
        int x = std::min(a.Min.X + col * down + dx, a.Max.X - 1);
        const uint8_t* p = frame_.at(x, y);
        // The frame stores B, G, R, A; the sums are in R, G, B, A order.
        sum[0] += unit(p[2]);
        sum[1] += unit(p[1]);
        sum[2] += unit(p[0]);
        sum[3] += unit(p[3]);
      }
    }
    for (int c = 0; c < 4; c++) out[col * 4 + c] = unit(to8(sum[c] / area));
  }
}

void backdrop::blur(float* dst, const float* src, int step, int lineStride, int length, int l) {
  const int r = img.Radius;
  const size_t base = static_cast<size_t>(l) * static_cast<size_t>(lineStride);
  for (int i = 0; i < length; i++) {
    float sum[4] = {0, 0, 0, 0};
    for (int j = -r; j <= r; j++) {
      // Past the ends the edge texel is repeated, so the full set of weights applies and total_ is
      // the right divisor everywhere. For i = 0, radius 2 and length 5 the texels read are 0, 0,
      // 0, 1, 2.
      int at = std::clamp(i + j, 0, length - 1);
      float w = weights_[static_cast<size_t>(j < 0 ? -j : j)];
      const float* s = src + base + static_cast<size_t>(at) * static_cast<size_t>(step);
      for (int c = 0; c < 4; c++) sum[c] += w * s[c];
    }
    float* d = dst + base + static_cast<size_t>(i) * static_cast<size_t>(step);
    for (int c = 0; c < 4; c++) d[c] = unit(to8(sum[c] / total_));
  }
}

}  // namespace orvo::raster::detail
