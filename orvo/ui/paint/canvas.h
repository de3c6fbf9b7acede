#pragma once

// A Canvas is an offscreen picture whose content is a nested display list:
// a scene::Image carrying its own Scene. The toolkit paints into that scene
// with an ordinary Painter; the renderer draws the nested scene into a
// texture before the window scene that shows it. Canvases are the layers
// behind blurred elements and effects, faded groups and cached elements.
//
//   auto c = ui::NewCanvas(100, 50);
//   c->Draw(p, [](Painter& q) { q.Fill({0, 0, 100, 50}, red, 8); });
//   ... an image op showing c->img ...
//
// A layer canvas belongs to the state of the element it serves and lives
// across frames; its keeper state (`cache`) lives with it. Thread contract:
// UI thread only; the nested scene goes to the renderer with the window
// scene that lists or shows it.

#include <functional>
#include <memory>
#include <utility>

#include "orvo/internal/scene/damage.h"
#include "orvo/internal/scene/image.h"
#include "orvo/internal/scene/scene.h"
#include "orvo/ui/pictures/bitmap.h"

namespace orvo::ui {

class Painter;

// What the layer keeper keeps: the other of the two scenes it alternates
// between, and the differ holding the last frame's list.
struct layerCache {
  std::shared_ptr<scene::Scene> spare;
  scene::Differ differ;
};

using paintFn = std::function<void(Painter&)>;

class Canvas {
 public:
  // The canvas image; its Scene is the canvas's display list and W, H its
  // size in pixels. Never null.
  std::shared_ptr<scene::Image> img;
  // The keeper's state, made on its first use.
  std::unique_ptr<layerCache> cache;
  // Bitmaps over img handed to effects: the whole canvas, and a part of it
  // (layerBitmap in effect_layer.h); made on demand.
  Bitmap bm;
  Bitmap part;

  std::pair<int, int> Size() const { return {img->W, img->H}; }
  // Paints f over the whole canvas at scale 1 (a point is a pixel) and has
  // it rendered this frame.
  void Draw(Painter& p, const paintFn& f);
  // Paints f into the top-left w x h pixels at `scale` pixels a point,
  // bumps the version and lists the canvas in the window scene's Canvases,
  // so that the renderer draws it this frame even when no op shows it.
  void drawPart(Painter& p, int w, int h, const paintFn& f, float scale);
  // Paints f into the canvas scene without listing it: the scene is reset,
  // limited to the w x h part (Drawn) when that is smaller than the canvas,
  // and shares the atlases and text parameters of p's scene.
  void paint(Painter& p, int w, int h, const paintFn& f, float scale);
  // Resizes to w x h (at least 1 x 1) and bumps the version.
  void resize(int w, int h);
};

// A canvas of w x h pixels (at least 1 x 1) with a fresh image id.
std::unique_ptr<Canvas> NewCanvas(int w, int h);

// The window scene of p's engine: where canvases are listed, also while p
// paints into a canvas. p's own scene without an engine.
scene::Scene& windowScene(Painter& p);

}  // namespace orvo::ui
