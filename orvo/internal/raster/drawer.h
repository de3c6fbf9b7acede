#pragma once

// drawer is the drawing machinery of one renderer, reused frame to frame: it
// draws one area of a scene by folding translations, restoring dropped image
// pixels, making blurred image copies, splitting the ops into runs at effects
// with software programs (reading each effect's backdrop from what the runs
// before it drew), and drawing each run in horizontal bands spread over the
// process-wide worker pool.
//
// Thread contract: used by one thread at a time; it alone starts and joins
// the workers of its runs.

#include <map>
#include <memory>
#include <span>
#include <vector>

#include "orvo/internal/raster/backdrop.h"
#include "orvo/internal/raster/band.h"
#include "orvo/internal/raster/image.h"
#include "orvo/internal/raster/team.h"
#include "orvo/internal/scene/fold.h"

namespace orvo::raster::detail {

// Band heights: short bands while an effect program runs (its pixels cost
// more), tall ones otherwise.
inline constexpr int kEffectRows = 16;
inline constexpr int kRows = 64;

// How one run over area is split: bands of `rows` rows, drawn by at most one
// worker per 131072 pixels, per band, per processor, and 8 (at least 1).
struct bandSplit {
  int bands = 0;
  int workers = 1;
};
bandSplit splitBands(scene::IRect area, int rows, int processors);

class drawer {
 public:
  drawer();
  drawer(const drawer&) = delete;
  drawer& operator=(const drawer&) = delete;

  // Draws the scene into dst over area, with the per-op pixel bounds of the
  // scene as given (one per op).
  void draw(Image& dst, const scene::Scene& s, scene::IRect area,
            std::span<const scene::IRect> bounds);

  // Fixes the number of workers of every run and pass (0: by the amount of
  // work and the processors), for tests and benchmarks.
  int workers = 0;

 private:
  void drawOps(const target& dst, const scene::Scene& s, scene::IRect area,
               std::span<const scene::IRect> bounds, int from, int to,
               const scene::EffectPixels* px, const scene::BackdropImage* b);
  void band(int worker, int part);
  scene::EffectPixels* pixels(const std::shared_ptr<scene::Effect>& effect);
  void restorePixels(const scene::Scene& s, scene::IRect area,
                     std::span<const scene::IRect> bounds);
  void blurImages(const scene::Scene& s, scene::IRect area, std::span<const scene::IRect> bounds);

  struct program {
    std::shared_ptr<scene::Effect> effect;  // keeps the key alive
    std::unique_ptr<scene::EffectPixels> px;
  };

  std::vector<std::unique_ptr<renderer>> rs_;  // one per worker
  team bands_;
  bandWork job_;  // the run in progress
  int rows_ = 0;  // its band height
  backdrop bd_;
  std::map<const scene::Effect*, program> fx_;
  std::vector<std::unique_ptr<blurredImage>> blurred_;  // per op; cleared after each draw
  scene::TranslationFolder fold_;
};

}  // namespace orvo::raster::detail
