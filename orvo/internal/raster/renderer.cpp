/*
 * Turns a scene into pixels by choosing which rectangles to redraw and handing each to a drawer.
 * Both entry points first bring stale canvases up to date, since the scene's ops read their
 * pixels. The Renderer compares each scene with the one it remembered last and keeps its image
 * between frames; the free function draws everything with temporary state.
 */
#include "orvo/internal/raster/renderer.h"

#include <algorithm>

#include "orvo/internal/raster/drawer.h"
#include "orvo/internal/scene/image.h"

namespace orvo::raster {
namespace {

// Frame damage is grown this far for anti-aliasing and filtering.
constexpr float kDiffReach = 1;

int sideOf(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, 0, 1 << 30)); }

void drawWhole(detail::drawer& d, Image* dst, const scene::Scene& scene) {
  scene::Differ differ;
  differ.Reach = kDiffReach;
  // Run only for the op bounds the drawer needs; the damage result is ignored.
  differ.Diff(scene);
  d.draw(*dst, scene, scene::IRect{{0, 0}, {dst->W(), dst->H()}}, differ.Bounds());
}

// Draws every canvas the scene shows that is not current, inner ones first.
void drawCanvases(const scene::Scene& scene, int workers) {
  std::unique_ptr<detail::drawer> d;
  scene.EachCanvas([&](const std::shared_ptr<scene::Image>& canvas) {
    if (!canvas || !canvas->Scene) return;
    size_t want = static_cast<size_t>(std::max(canvas->W, 0)) *
                  static_cast<size_t>(std::max(canvas->H, 0)) * 4;
    // The size check also catches pixels that were dropped or cut short while the version stayed
    // the same.
    if (canvas->PixVersion == canvas->Version() && canvas->Pix.size() == want) return;
    scene::Scene& nested = *canvas->Scene;
    nested.Width = canvas->W;
    nested.Height = canvas->H;
    Image img = NewImage(canvas->W, canvas->H);
    if (!d) {
      d = std::make_unique<detail::drawer>();
      d->workers = workers;
    }
    drawWhole(*d, &img, nested);
    canvas->Pix = img.RGBA();
    canvas->PixVersion = canvas->Version();
  });
}

}  // namespace

Renderer::Renderer() = default;
Renderer::~Renderer() = default;

// The count is stored as well, for a drawer made later or after Release.
void Renderer::SetWorkers(int n) {
  workers_ = std::clamp(n, 0, detail::kMaxWorkers);
  if (d_) d_->workers = workers_;
}

void Renderer::Invalidate() { diff_.Invalidate(); }

void Renderer::Release() {
  image_.Release();
  d_.reset();
  diff_.Release();
  diff_.Invalidate();
  damage_ = {};
}

// Besides answering, fills damage_ for a partial redraw.
bool Renderer::whole(const scene::Scene& scene) {
  diff_.Reach = kDiffReach;
  scene::Differ::DiffResult r = diff_.Diff(scene);
  if (!r.Ok) return true;
  damage_.assign(r.Damage.begin(), r.Damage.end());
  diff_.AddBackdrops(scene, &damage_);
  int64_t sum = 0;
  for (const scene::IRect& d : damage_) sum += d.Area();
  // On a 100 x 100 frame, damage of 100 x 50 gives 2 * 5000 >= 10000, so all is drawn.
  return 2 * sum >= scene.Width * scene.Height;
}

std::span<const scene::IRect> Renderer::Render(const scene::Scene& scene) {
  drawCanvases(scene, workers_);
  int w = sideOf(scene.Width);
  int h = sideOf(scene.Height);
  if (!d_) {
    d_ = std::make_unique<detail::drawer>();
    d_->workers = workers_;
  }
  // whole() comes first so that the diff runs even when the size changed; the bounds below come
  // from it.
  if (whole(scene) || image_.W() != w || image_.H() != h) {
    image_.Resize(w, h);
    // Uses the image's own size, which stays 0 x 0 when its memory could not be had.
    damage_.assign(1, scene::IRect{{0, 0}, {image_.W(), image_.H()}});
  }
  std::span<const scene::IRect> bounds = diff_.Bounds();
  for (const scene::IRect& r : damage_) d_->draw(image_, scene, r, bounds);
  diff_.Remember(scene);
  return damage_;
}

void Render(Image* dst, const scene::Scene& scene) {
  drawCanvases(scene, 0);
  detail::drawer d;
  drawWhole(d, dst, scene);
}

}  // namespace orvo::raster
