#pragma once

// The layer keeper of cached elements. An element with Cache is painted
// through an offscreen layer every frame, but the layer is re-rendered only
// when its display list changed: the keeper alternates between two scenes
// and compares the new one with the last through a frame-damage Differ, so
// a costly subtree that rarely changes (long text, a complex picture)
// becomes one image op per frame. keptLayer holds no data: all its state
// lives in the canvas's layerCache.
//
// Thread contract: UI thread only, inside the paint pass.

#include "orvo/internal/scene/geometry.h"
#include "orvo/ui/paint/canvas.h"

namespace orvo::ui {

struct node;

struct keptLayer {
  // The rectangle, in e's layout coordinates (points), that its layer must
  // cover: e's box with its shadow margin, grown by what its descendants
  // paint outside it unless e clips them.
  static scene::Rect area(const node& e);
  // Paints f into the canvas (the top-left w x h pixels at scale) and
  // re-renders it only when the new list differs from the last frame's:
  // then the image's version moves and it is listed in the window scene's
  // Canvases; otherwise the renderer keeps showing its last rendering.
  static void draw(Canvas& c, Painter& p, float scale, int w, int h, const paintFn& f);
};

// How far, in points, a layer must reach past v's box: its farthest outer
// shadow plus 4.
float layerMargin(const node& v);
// The smallest rectangle holding both.
scene::Rect rectUnion(const scene::Rect& a, const scene::Rect& b);

}  // namespace orvo::ui
