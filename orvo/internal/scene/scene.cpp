/*
 * Maintains a scene's content identity, its lists and the queries renderers make on it. Reset and
 * Edited both draw serials from one process-wide counter, so a serial names one state of the
 * content. The canvas walk goes depth first through image ops and effect images, sharing one
 * visited set across the whole traversal.
 */
#include "orvo/internal/scene/scene.h"

#include <algorithm>
#include <atomic>
#include <unordered_set>

#include "orvo/internal/scene/effect.h"
#include "orvo/internal/scene/image.h"

namespace orvo::scene {
namespace {

class canvasWalk {
 public:
  explicit canvasWalk(const std::function<void(const std::shared_ptr<Image>&)>& visit)
      : visit_(visit) {}

  void candidate(const std::shared_ptr<Image>& img) {
    // Marking the canvas before descending ends the recursion when canvases show each other, and
    // gives one visit per canvas.
    if (!img || !img->Scene || !visited_.insert(img.get()).second) return;
    // Nested canvases first, so a canvas is drawn after everything it shows.
    walk(*img->Scene);
    visit_(img);
  }

  void walk(const Scene& s) {
    for (const Op& op : s.Ops) {
      // Clip masks are skipped here, and so is a nested scene's Canvases list.
      if (op.Kind == OpKind::kImage) candidate(op.Image);
    }
    for (const EffectOp& fx : s.Effects) {
      for (const auto& img : fx.Images) candidate(img);
    }
  }

 private:
  // Held by reference, so the walker must not outlive the caller's function.
  const std::function<void(const std::shared_ptr<Image>&)>& visit_;
  std::unordered_set<const Image*> visited_;
};

uint64_t newSerial() {
  static std::atomic<uint64_t> last{0};
  // Relaxed order is enough because only uniqueness matters. The first serial is 1, leaving 0 free
  // to mean "no predecessor" in EditOf.
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace

void Scene::Edited(std::span<const OpEdit> edits) {
  // The old serial must be saved before it is replaced.
  EditOf = Serial;
  Serial = newSerial();
  Edits.assign(edits.begin(), edits.end());
}

void Scene::Reset(int64_t width, int64_t height, scene::Color clear) {
  Serial = newSerial();
  EditOf = 0;
  Edits.clear();
  Width = width;
  Height = height;
  Clear = clear;
  Drawn = {};
  // Clearing keeps a vector's capacity but destroys its elements, which releases their shared
  // pointers. Scale, Zoom, Background, Text and the atlases are left as they were.
  Ops.clear();
  Glyphs.clear();
  Stops.clear();
  Effects.clear();
  Words.clear();
  Wide.clear();
  Canvases.clear();
}

uint16_t Scene::AddWide(const WideColors& wide) {
  // Checked before the limit, so a full list still returns 65535 for a repeat of its last record.
  if (!Wide.empty() && Wide.back() == wide) return static_cast<uint16_t>(Wide.size());
  if (Wide.size() >= kMaxWide) return 0;
  Wide.push_back(wide);
  return static_cast<uint16_t>(Wide.size());
}

void Scene::EachCanvas(const std::function<void(const std::shared_ptr<Image>&)>& visit) const {
  canvasWalk walk(visit);
  for (const auto& canvas : Canvases) walk.candidate(canvas);
  walk.walk(*this);
}

Backdrop Scene::BackdropOf(int width, int height, const scene::Rect& rect, float blur) const {
  if (Drawn.X != 0 || Drawn.Y != 0) {
    width = std::min(width, Drawn.X);
    height = std::min(height, Drawn.Y);
  }
  return scene::BackdropOf(width, height, rect, blur);
}

}  // namespace orvo::scene
