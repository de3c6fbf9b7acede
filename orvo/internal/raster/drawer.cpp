/*
 * Walks the scene's ops once and cuts them into runs: an effect op that overlaps the area and has
 * a pixel program closes the run before it and opens the next. The order matters, because a
 * backdrop is read from pixels that earlier runs have already written, and restored and blurred
 * images are prepared before the first run. A multi-worker run reaches the pool through job_ and
 * rows_, from which band cuts its own strip. Effect programs are kept in fx_ from one draw to the
 * next.
 */
#include "orvo/internal/raster/drawer.h"

#include <algorithm>

#include "orvo/internal/raster/blur_image.h"
#include "orvo/internal/raster/shape.h"
#include "orvo/internal/scene/image.h"
#include "orvo/internal/scene/radii.h"

namespace orvo::raster::detail {
namespace {

// At most one worker per this many pixels of area.
constexpr int64_t kPixelsPerWorker = 131072;

// An op with no entry in bounds counts as outside the area, so it is skipped.
bool overlaps(std::span<const scene::IRect> bounds, size_t i, const scene::IRect& area) {
  return i < bounds.size() && !bounds[i].Empty() && bounds[i].Overlaps(area);
}

}  // namespace

// A 1024 x 640 area with rows = 64 gives 10 bands; its 655360 pixels allow 5 workers, so with 8
// processors n is 5. An area under 131072 pixels has byArea 0, which the final max lifts to one
// worker.
bandSplit splitBands(scene::IRect area, int rows, int processors) {
  if (area.Empty()) return {};
  int bands = (area.Dy() + rows - 1) / rows;
  int64_t byArea = area.Area() / kPixelsPerWorker;
  int n = static_cast<int>(std::min<int64_t>({processors, byArea, bands, kMaxWorkers}));
  return {bands, std::max(n, 1)};
}

drawer::drawer() : bands_([this](int worker, int part) { band(worker, part); }) {}

void drawer::draw(Image& dst, const scene::Scene& scene, scene::IRect area,
                  std::span<const scene::IRect> bounds) {
  const scene::Scene& s = fold_.Fold(scene);
  area = area.Intersect(scene::IRect{{0, 0}, {dst.W(), dst.H()}});
  target t{dst.Pix().data(), dst.W(), dst.H(), dst.Stride()};
  restorePixels(s, area, bounds);
  blurImages(s, area, bounds);

  int from = 0;
  const scene::EffectPixels* px = nullptr;
  const scene::BackdropImage* b = nullptr;
  for (size_t i = 0; i < s.Ops.size(); i++) {
    const scene::Op& op = s.Ops[i];
    if (op.Kind != scene::OpKind::kEffect) continue;
    if (op.Start < 0 || static_cast<size_t>(op.Start) >= s.Effects.size()) continue;
    if (!overlaps(bounds, i, area)) continue;
    const scene::EffectOp& eop = s.Effects[static_cast<size_t>(op.Start)];
    scene::EffectPixels* program = pixels(eop.Effect);
    if (program == nullptr) continue;
    // The pending run has to finish before Begin below: ops that share an effect also share one
    // program, and Begin would change it while the earlier op was still being drawn.
    drawOps(t, s, area, bounds, from, static_cast<int>(i), px, b);
    b = nullptr;
    if (eop.Effect->Backdrop) {
      scene::Rect frame = op.Transform.Bounds(op.Rect);
      bd_.read(t, s.BackdropOf(dst.W(), dst.H(), frame, eop.Blur), workers);
      bd_.img.Transform = op.Transform;
      b = &bd_.img;
    }
    scene::Rect origin = op.Rect;
    if (eop.Masked()) {
      origin.X = eop.Origin[0];
      origin.Y = eop.Origin[1];
    }
    program->Begin(eop, origin, scene::FitRadii(op.Rect, op.Radii));
    // The effect op itself is the first op of the new run, drawn with the program just begun.
    from = static_cast<int>(i);
    px = program;
  }
  drawOps(t, s, area, bounds, from, static_cast<int>(s.Ops.size()), px, b);
  blurred_.clear();
}

void drawer::drawOps(const target& dst, const scene::Scene& s, scene::IRect area,
                     std::span<const scene::IRect> bounds, int from, int to,
                     const scene::EffectPixels* px, const scene::BackdropImage* b) {
  // Empty runs are dropped except at op 0, so a scene without ops still gets a render call over a
  // non-empty area.
  if (to <= from && from > 0) return;
  if (area.Empty()) return;
  int rows = px != nullptr ? kEffectRows : kRows;
  bandSplit split = splitBands(area, rows, processors());
  int bands = split.bands;
  int n = split.workers;
  // A fixed count ignores area and processors but still stays within the number of bands and
  // kMaxWorkers.
  if (workers > 0) n = std::max(1, std::min({workers, bands, kMaxWorkers}));
  while (static_cast<int>(rs_.size()) < n) rs_.push_back(std::make_unique<renderer>());
  bandWork work{dst, &s, area, bounds, from, to, px, b, blurred_};
  if (n == 1) {
    rs_[0]->render(work);
    return;
  }
  // band reads both fields on the workers, so they are set before run and job_ is reset only after
  // it returns.
  job_ = work;
  rows_ = rows;
  bands_.run(n, bands);
  job_ = bandWork{};
}

void drawer::band(int worker, int part) {
  bandWork work = job_;
  // For an area from y = 10 to 150 and 64 rows, parts 0, 1 and 2 start at 10, 74 and 138, and the
  // last is cut off at 150. Strips never share a row, so workers write to separate pixels.
  int top = job_.area.Min.Y + part * rows_;
  work.area.Min.Y = top;
  work.area.Max.Y = std::min(job_.area.Max.Y, top + rows_);
  rs_[static_cast<size_t>(worker)]->render(work);
}

scene::EffectPixels* drawer::pixels(const std::shared_ptr<scene::Effect>& effect) {
  if (!effect || !effect->Pixels) return nullptr;
  auto it = fx_.find(effect.get());
  if (it == fx_.end()) {
    it = fx_.emplace(effect.get(), program{effect, effect->Pixels()}).first;
  }
  return it->second.px.get();
}

void drawer::restorePixels(const scene::Scene& s, scene::IRect area,
                           std::span<const scene::IRect> bounds) {
  for (size_t i = 0; i < s.Ops.size(); i++) {
    const scene::Op& op = s.Ops[i];
    if (op.Kind != scene::OpKind::kImage || !op.Image || !op.Image->Pix.empty()) continue;
    if (!overlaps(bounds, i, area)) continue;
    op.Image->Pixels();
  }
}

void drawer::blurImages(const scene::Scene& s, scene::IRect area,
                        std::span<const scene::IRect> bounds) {
  blurred_.clear();
  for (size_t i = 0; i < s.Ops.size(); i++) {
    const scene::Op& op = s.Ops[i];
    if (op.Kind != scene::OpKind::kImage || !(op.Blur > 0) || !op.Image) continue;
    if (op.Image->W <= 0 || op.Image->H <= 0 || !overlaps(bounds, i, area)) continue;
    // Either the list stays empty or it has one slot per op, null where nothing was blurred, so op
    // indices can be used directly.
    if (blurred_.empty()) blurred_.resize(s.Ops.size());
    blurred_[i] = blurImage(*op.Image, op.Src, op.Blur, workers);
  }
}

}  // namespace orvo::raster::detail
