#pragma once

// The backdrop of an effect in software: the frame area under it, read as
// drawn so far, averaged down by the backdrop's factor and blurred with a
// separable Gaussian, ready for the effect's pixel program to sample. Its
// buffers are reused from effect to effect.
//
// Thread contract: owned by one drawer; `read` runs on the calling thread
// between runs and spreads its passes over the process-wide worker pool. The
// image is read only while the run that uses it is drawn.

#include <cstdint>
#include <vector>

#include "orvo/internal/raster/band.h"
#include "orvo/internal/raster/team.h"
#include "orvo/internal/scene/effect.h"

namespace orvo::raster::detail {

class backdrop {
 public:
  backdrop();
  backdrop(const backdrop&) = delete;
  backdrop& operator=(const backdrop&) = delete;

  // Fills img from the frame over geometry's area. workers > 0 fixes the
  // number of workers of each pass; 0 chooses by the amount of work.
  void read(const target& frame, const scene::Backdrop& geometry, int workers);

  scene::BackdropImage img;

 private:
  enum class pass : uint8_t { kAverage, kRows, kColumns };

  void run(pass p, int lines, int64_t workPerLine);
  void line(int l);
  void average(int row);
  void blur(float* dst, const float* src, int step, int lineStride, int length, int line);

  std::vector<float> tmp_;      // between the two blur passes
  std::vector<float> weights_;  // w0..wRadius
  float total_ = 0;             // w0 + 2 x the rest
  team lines_;
  target frame_;
  pass pass_ = pass::kAverage;
  int workers_ = 0;
};

}  // namespace orvo::raster::detail
