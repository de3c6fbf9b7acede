#pragma once

// Effect layers: an element with a blur, or a cached element, is painted
// into an offscreen layer first and composited into the window afterwards
// as one image op. The layer covers the element's box grown by the blur's
// reach; the element's subtree is moved and un-transformed so that it
// lands at the layer's origin unrotated, and the transform is applied once,
// by the layer op. Opacity groups use the same layers.
//
// The layer canvas lives in the element's state (`effectLayer`) from the
// first frame that needs it and is sized with slack, so that small changes
// of the element's size do not reallocate it.
//
// Thread contract: UI thread only, inside the paint pass.

#include <optional>

#include "orvo/internal/scene/geometry.h"
#include "orvo/internal/scene/transform.h"
#include "orvo/ui/paint/canvas.h"
#include "orvo/ui/pictures/bitmap.h"
#include "orvo/ui/style/gradient.h"

namespace orvo::ui {

struct node;
class Painter;

// A custom effect post-processing an element's own pixels (a shader that
// distorts, tints or masks them). The element is painted into its layer
// first; PaintEffect then draws the result, typically the layer bitmap or
// a shader effect (Painter::ShaderEffect) reading it, over the box grown by
// the margin. Set with Element::Effect; the effect is borrowed and must
// outlive the frames that paint the element.
class Effect {
 public:
  virtual ~Effect() = default;
  // How far, in points, the effect draws outside the element's box on each
  // side (X horizontally, Y vertically); negative values count as 0.
  virtual Point EffectMargin() = 0;
  // Draws the element. box is its laid-out box (layout points); layer shows
  // the element's pixels, its box origin lying at offset (device pixels)
  // inside the layer. The painter's transform is the element's own.
  virtual void PaintEffect(Painter& p, const scene::Rect& box, const Bitmap& layer,
                           Point offset) = 0;
};

// A layer for one frame: its canvas, the pixels used (w x h, top left) and
// where they lie in the element's layout pixels (ox, oy).
struct layerSlot {
  Canvas* canvas = nullptr;
  int w = 0, h = 0;
  int ox = 0, oy = 0;
};

// Largest side of a layer in pixels; larger elements are painted directly.
inline constexpr int kMaxLayerSide = 8192;

// The layer of e for the area (points, e's layout coordinates) at p's
// scale: e's state's canvas when it fits with at most 127 pixels to spare
// on each axis, else that canvas resized (or a new one) in steps of 64
// pixels. Nothing for an empty area, one larger than kMaxLayerSide pixels
// on a side, or an element without state.
std::optional<layerSlot> layer(Painter& p, node& e, const scene::Rect& area);
// Appends the image op compositing the layer's w x h pixels at (ox, oy),
// through p's transform.
void layerOp(Painter& p, const layerSlot& l, float opacity, float blur);
// The function a layer canvas paints: e, moved by (dx, dy) points with its
// subtree's world transforms rebased from `world` (e's world at the call),
// painted as `effecting` so that its own layer, self clip and alpha are not
// applied again inside.
paintFn layerPaint(node& e, float dx, float dy, const scene::Affine& world);
// Rebases the world transforms of e's subtree so that e paints untransformed
// and moved by (dx, dy): each set world becomes T(dx, dy) x world^-1 x it x
// T(-dx, -dy); nearly identity results become unset. Nothing when `world`
// cannot be inverted.
void unworld(node& e, const scene::Affine& world, float dx, float dy);
bool nearIdentity(const scene::Affine& a);
// The bitmap showing the top-left w x h pixels of the canvas: the whole
// canvas's bitmap when that is its size, else its part (made again when the
// size changed). Valid while the canvas is.
const Bitmap& layerBitmap(Canvas& c, int w, int h);
// Paints e through its layer when it has an effect, a blur or is cached;
// true when e was dealt with (painted, or nothing of it is visible).
bool paintEffect(Painter& p, node& e);
// Fills the paint pass's effect-layer slot; called by Blur and Cache.
void installEffects();

// e's own alpha: its opacity (1 when unset) times 1 - its pose fade.
float elementAlpha(const node& e);

// Adds (dx, dy) to the laid-out position and every text fragment of e and
// of each descendant.
void shift(node& e, float dx, float dy);
// Puts back the committed world transform (from the state) of e and of each
// descendant, after a painting that changed them.
void restoreVisual(node& e);

}  // namespace orvo::ui
