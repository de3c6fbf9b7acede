/*
 * Paints callbacks into a canvas's nested scene and lists the canvas with the window scene for
 * rendering. Draw goes through drawPart, which paints first, then marks the image changed and
 * lists it; paint alone does neither.
 */
#include "orvo/ui/paint/canvas.h"

#include <algorithm>

#include "orvo/ui/core/runtime.h"
#include "orvo/ui/paint/paint.h"

namespace orvo::ui {

std::unique_ptr<Canvas> NewCanvas(int w, int h) {
  auto c = std::make_unique<Canvas>();
  c->img = scene::NewCanvas(std::max(w, 1), std::max(h, 1));
  return c;
}

scene::Scene& windowScene(Painter& p) { return p.rt != nullptr ? p.rt->scene : *p.s; }

void Canvas::Draw(Painter& p, const paintFn& f) { drawPart(p, img->W, img->H, f, 1); }

void Canvas::drawPart(Painter& p, int w, int h, const paintFn& f, float scale) {
  paint(p, w, h, f, scale);
  img->Changed();
  windowScene(p).Canvases.push_back(img);
}

void Canvas::paint(Painter& p, int w, int h, const paintFn& f, float scale) {
  scene::Scene& s = *img->Scene;
  s.Reset(img->W, img->H, scene::Color{});
  if (w != img->W || h != img->H) s.Drawn = {w, h};
  s.Scale = scale;
  s.Text = p.s->Text;
  s.MaskAtlas = p.s->MaskAtlas;
  s.ColorAtlas = p.s->ColorAtlas;
  // A fresh painter: no transform, no culling, nothing beneath it.
  Painter q(p.rt, s, scale);
  // The clip is in points: 200 pixels at scale 2 give 100.
  q.clip = {0, 0, static_cast<float>(w) / scale, static_cast<float>(h) / scale};
  // A lifted element drawn through its own layer is still the one lifted.
  q.lifting = p.lifting;
  if (s.Drawn.X == 0 && s.Drawn.Y == 0) {
    f(q);
    return;
  }
  // A partly drawn canvas gets an explicit clip, so f cannot paint beyond its part.
  scene::Rect part = q.clip;
  q.Clip(part, 0, [&] { f(q); });
}

void Canvas::resize(int w, int h) {
  img->Resize(std::max(w, 1), std::max(h, 1));
  // The scene takes its size from the image, not from w and h, so both agree after the clamp to 1.
  img->Scene->Width = img->W;
  img->Scene->Height = img->H;
}

}  // namespace orvo::ui
