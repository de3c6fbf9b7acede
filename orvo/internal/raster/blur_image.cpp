/*
 * Makes a reduced, blurred copy of the part of a picture that an image op shows. blurImage
 * averages blocks of source pixels into a small buffer, then has blurLines run a horizontal pass
 * into a second buffer and a vertical pass back. Both passes divide by the full kernel total from
 * blurWeights, so whatever lies outside the copy acts as transparent.
 */
#include "orvo/internal/raster/blur_image.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "orvo/internal/raster/team.h"
#include "orvo/internal/scene/effect.h"

namespace orvo::raster::detail {
namespace {

// One worker per this much work (samples read).
constexpr int64_t kBlurWorkPerWorker = 65536;

int ceilDiv(int n, int d) { return n <= 0 ? 0 : (n + d - 1) / d; }

// Blurs one line of RGBA bytes: samples beyond the line's ends are
// transparent.
void blurLine(uint8_t* dst, const uint8_t* src, const std::vector<float>& weights, size_t step,
              size_t start, int length, float total) {
  // The table holds the centre and one side of the kernel, so its size gives the radius and it
  // must not be empty.
  const int r = static_cast<int>(weights.size()) - 1;
  for (int i = 0; i < length; i++) {
    float sum[4] = {0, 0, 0, 0};
    // The window is cut to the line but the sum is still divided by the whole total. With weights
    // 1 and 0.5 the total is 2, so the first pixel of an opaque line gets 1.5 / 2 = 0.75, stored
    // as 191.
    int lo = std::max(-r, -i);
    int hi = std::min(r, length - 1 - i);
    for (int j = lo; j <= hi; j++) {
      float w = weights[static_cast<size_t>(j < 0 ? -j : j)];
      const uint8_t* s = src + start + static_cast<size_t>(i + j) * step;
      for (int c = 0; c < 4; c++) sum[c] += w * unit(s[c]);
    }
    // dst must not be src: the next samples still need the unblurred values of the pixels behind
    // them.
    uint8_t* d = dst + start + static_cast<size_t>(i) * step;
    for (int c = 0; c < 4; c++) d[c] = to8(sum[c] / total);
  }
}

// Blurs `count` lines, in groups on the worker pool when there is enough work.
void blurLines(uint8_t* dst, const uint8_t* src, const std::vector<float>& weights, size_t step,
               size_t lineStride, int length, int count, float total, int workers) {
  int64_t taps = 2 * static_cast<int64_t>(weights.size()) - 1;
  // Integer division keeps small jobs on the calling thread: 100 x 100 pixels with 5 taps is 50000
  // samples, which gives 0 tasks.
  int64_t work = static_cast<int64_t>(length) * count * taps / kBlurWorkPerWorker;
  int tasks = static_cast<int>(std::min<int64_t>({work, processors(), kMaxWorkers}));
  if (workers > 0) tasks = std::min(workers, kMaxWorkers);
  auto lines = [&](int first, int end) {
    for (int l = first; l < end; l++) {
      blurLine(dst, src, weights, step, static_cast<size_t>(l) * lineStride, length, total);
    }
  };
  if (tasks <= 1) {
    lines(0, count);
    return;
  }
  // Rounding up can leave fewer groups than tasks: 9 lines for 6 tasks make groups of 2, so 5
  // parts, the last cut to one line. Groups do not share lines, so their writes stay apart.
  int group = ceilDiv(count, tasks);
  team t([&](int, int part) { lines(part * group, std::min(count, (part + 1) * group)); });
  t.run(tasks, ceilDiv(count, group));
}

}  // namespace

float blurWeights(float sigma, int radius, std::vector<float>* weights) {
  weights->resize(static_cast<size_t>(radius) + 1);
  float rest = 0;
  for (int i = 0; i <= radius; i++) {
    float w = scene::BlurWeight(static_cast<float>(i), sigma);
    (*weights)[static_cast<size_t>(i)] = w;
    if (i > 0) rest += w;
  }
  return (*weights)[0] + 2 * rest;
}

std::unique_ptr<blurredImage> blurImage(scene::Image& img, const scene::Rect& src, float blur,
                                        int workers) {
  auto out = std::make_unique<blurredImage>();
  scene::IRect area = scene::ImageArea(img.W, img.H, src);
  scene::Backdrop geometry = scene::BackdropOf(0, 0, scene::Rect{}, blur);
  // At least 1, because d divides the sizes and the source rectangle below.
  int d = std::max(geometry.Down, 1);
  float df = static_cast<float>(d);
  // Rounded up so that a partial block keeps its pixels: 10 columns at d = 4 make 3, the last
  // holding 2 source columns.
  int w = ceilDiv(area.Dx(), d);
  int h = ceilDiv(area.Dy(), d);
  // The rectangle moves to the area's origin and shrinks with the copy: X = 10.5 in an area
  // starting at 10 becomes 0.125 at d = 4.
  out->src = {(src.X - static_cast<float>(area.Min.X)) / df,
              (src.Y - static_cast<float>(area.Min.Y)) / df, src.W / df, src.H / df};
  const std::vector<uint8_t>& pix = img.Pixels();
  // The loop below indexes by the picture's width and height, so a buffer shorter than they imply
  // gets the empty copy instead of a read past its end.
  bool shortPix = img.W <= 0 || img.H <= 0 ||
                  pix.size() < static_cast<size_t>(img.W) * static_cast<size_t>(img.H) * 4;
  if (w <= 0 || h <= 0 || shortPix) {
    out->img = scene::NewImageRGBA(0, 0, {});
    return out;
  }
  std::vector<uint8_t> copy(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  const float blockArea = df * df;
  const size_t stride = static_cast<size_t>(img.W) * 4;
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++) {
      uint32_t sum[4] = {0, 0, 0, 0};
      int sy1 = std::min(area.Min.Y + (y + 1) * d, area.Max.Y);
      int sx1 = std::min(area.Min.X + (x + 1) * d, area.Max.X);
      for (int sy = area.Min.Y + y * d; sy < sy1; sy++) {
        for (int sx = area.Min.X + x * d; sx < sx1; sx++) {
          const uint8_t* p =
              pix.data() + static_cast<size_t>(sy) * stride + static_cast<size_t>(sx) * 4;
          for (int c = 0; c < 4; c++) sum[c] += p[c];
        }
      }
      uint8_t* o = copy.data() +
                   (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4;
      // The divisor is the full block even where the area cuts it: an opaque block with 2 of its 4
      // columns inside averages to 0.5, stored as 128.
      for (int c = 0; c < 4; c++) o[c] = to8(static_cast<float>(sum[c]) / 255 / blockArea);
    }
  }
  if (geometry.Radius > 0) {
    std::vector<float> weights;
    float total = blurWeights(geometry.Sigma, geometry.Radius, &weights);
    std::vector<uint8_t> tmp(copy.size());
    size_t rowStride = static_cast<size_t>(w) * 4;
    blurLines(tmp.data(), copy.data(), weights, 4, rowStride, w, h, total, workers);
    // The same routine walks columns once step and line stride trade places, along with length and
    // count.
    blurLines(copy.data(), tmp.data(), weights, rowStride, 4, h, w, total, workers);
  }
  out->img = scene::NewImageRGBA(w, h, std::move(copy));
  return out;
}

}  // namespace orvo::raster::detail
