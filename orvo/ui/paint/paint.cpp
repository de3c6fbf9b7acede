/*
 * Walks the element tree depth first and appends each element's decoration, content and children
 * to the scene as ops. paint() resets the scene, sets up a Painter and starts element() at the
 * root; element() calls children(), which comes back to element() through child(). On the way down
 * the Painter narrows its clip, multiplies its opacity and takes on each element's transform, and
 * element() puts these back before it returns. Two lists, the opaque boxes and the holes punched
 * through them, decide whether an element lies on an opaque backdrop. Ops are in paint order, so a
 * push-clip op needs its pop after the content it cuts.
 */
#include "orvo/ui/paint/paint.h"

#include <algorithm>
#include <cmath>

#include "orvo/internal/text/system.h"
#include "orvo/ui/core/context.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/core/state.h"
#include "orvo/ui/layout/layout.h"
#include "orvo/ui/motion/match.h"
#include "orvo/ui/paint/effect_layer.h"

namespace orvo::ui {

namespace {

// Scrolling on either axis counts as clipping, even with neither clip flag set.
bool clipsChildren(const node& e) {
  return (e.flags & (kFlagClipX | kFlagClipY | kFlagScrollX | kFlagScrollY)) != 0;
}

bool bordered(const node& e) {
  return e.border[0] > 0 || e.border[1] > 0 || e.border[2] > 0 || e.border[3] > 0;
}

// A gradient border can be visible while the plain border colour has zero alpha, so callers test
// both.
bool gradientBorder(const node& e) {
  return e.extra().grads != nullptr && e.extra().grads->border != kBorderPaintColor;
}

bool showsFocusRing(const node& e) {
  return e.kind != Kind::kTextInput && (e.flags & kFlagFocusable) != 0 &&
         (e.flags & kFlagNoFocusRing) == 0;
}

}  // namespace

// The size comes from the two rounded edges, not from rounding w and h, so boxes that touch in
// points also touch in pixels. At scale 1.5 a box with x 1 and w 1 spans pixels 2 to 3, and its
// neighbour at x 2 starts at 3; rounding the width by itself would give 2 and overlap it.
scene::Rect Painter::snap(float x, float y, float w, float h) const {
  float x0 = std::round(x * scale);
  float y0 = std::round(y * scale);
  return {x0, y0, std::round((x + w) * scale) - x0, std::round((y + h) * scale) - y0};
}

// The margin is added after the transform, so it counts in window points and does not grow with a
// scaled element. The comparisons are strict: with a margin of 0, a box that only touches the
// clip's edge is not visible.
bool Painter::visible(const scene::Rect& r, float m) const {
  scene::Rect b = transform.Set ? transformRect(transform, r) : r;
  return b.X - m < clip.X + clip.W && b.Y - m < clip.Y + clip.H && clip.X < b.X + b.W + m &&
         clip.Y < b.Y + b.H + m;
}

// One recorded box has to contain q whole; two boxes that cover it only together do not count. An
// empty q is covered.
bool Painter::covered(const scene::Rect& q) const {
  if (q.W <= 0 || q.H <= 0) return true;
  for (auto box = under.rbegin(); box != under.rend(); ++box) {
    const scene::Rect& r = box->r;
    if (!(q.X >= r.X && q.Y >= r.Y && q.X + q.W <= r.X + r.W && q.Y + q.H <= r.Y + r.H)) continue;
    // Holes are kept in the order they were punched, so those from index box->holes on came after
    // the box. A box recorded with 1 hole is tested against holes 1 and 2 when there are now 3.
    // Older boxes need no look after a hit, since the same hole pierces them too.
    for (size_t i = static_cast<size_t>(box->holes); i < holes.size(); i++) {
      if (!holes[i].Intersect(q).Empty()) return false;
    }
    return true;
  }
  return false;
}

void Painter::add(scene::Op op) {
  // The painter's transform multiplies from the left, so an op's own transform applies first and
  // the element's after it.
  if (transform.Set) op.Transform = transform.Pixels(scale).Mul(op.Transform);
  s->Ops.push_back(std::move(op));
}

// Each fragment is tested under its own child's world transform, as a child can be moved into the
// clip while the paragraph's box lies outside it. The search covers nested inline children and
// stops at the first hit.
bool Painter::inlineVisible(const node& n) const {
  for (const node* c = n.first; c != nullptr; c = c->next) {
    for (const scene::Rect& frag : c->extra().frags) {
      scene::Rect seen = transformRect(c->world, frag).Intersect(clip);
      if (seen.W > 0 && seen.H > 0) return true;
    }
    if (inlineVisible(*c)) return true;
  }
  return false;
}

// Narrows the painter's clip in window points and appends the op in device pixels. The pop op does
// not widen the clip again, so the caller must save clip beforehand and restore it along with its
// pop.
void Painter::pushClip(const scene::Rect& r, const scene::Radii& radii) {
  clip = clip.Intersect(transformRect(transform, r));
  scene::Op op;
  op.Kind = scene::OpKind::kPushClip;
  op.Rect = snap(r);
  op.Radii = {radii[0] * scale, radii[1] * scale, radii[2] * scale, radii[3] * scale};
  op.Continuous = true;
  add(std::move(op));
}

clipShape clipRect(const node& e) {
  const std::array<float, 4>& b = e.border;  // top, right, bottom, left
  clipShape c;
  // The clip is the box inside the borders. A box at (10, 20) sized 100 by 50 with borders 1, 2,
  // 3, 4 gives (14, 21) sized 94 by 46.
  c.r = {e.x + b[3], e.y + b[0], e.w - b[3] - b[1], e.h - b[0] - b[2]};
  bool clipX = (e.flags & kFlagClipX) != 0;
  bool clipY = (e.flags & kFlagClipY) != 0;
  if (scrolls(e) || (clipX && clipY)) {
    // Each inner corner loses the wider of its two adjacent borders and stops at 0: radius 8
    // between a top border of 1 and a left border of 4 becomes 4.
    c.radii = {std::max(0.f, e.radius[0] - std::max(b[0], b[3])),
               std::max(0.f, e.radius[1] - std::max(b[0], b[1])),
               std::max(0.f, e.radius[2] - std::max(b[2], b[1])),
               std::max(0.f, e.radius[3] - std::max(b[2], b[3]))};
    return c;
  }
  // With one axis clipped, the other is opened far beyond any window, and the corners stay square
  // because rounding would cut content on the open axis.
  if (!clipX) {
    c.r.X = -1000000;
    c.r.W = 2000000;
  }
  if (!clipY) {
    c.r.Y = -1000000;
    c.r.H = 2000000;
  }
  return c;
}

// The steps run in paint order: outer shadows, background, inset shadows, content, children,
// scroll bars, late border, focus ring. State saved on the way in is put back in matching order on
// the way out, so a new early return must undo whatever has changed by then.
void Painter::element(node& e) {
  if (e.hidden || (e.lift && &e != lifting)) return;
  scene::Affine savedTransform = transform;
  node* savedInline = inlineText;
  transform = e.world;
  inlineText = nullptr;
  bool selfClipped = false;
  scene::Rect unclipped = clip;
  // Restores only the self clip, the transform and the inline text. The pop goes out before the
  // transform is put back, so it is added under the same transform as its push. Opacity, opaque
  // and under change later and are restored separately.
  auto restore = [&] {
    if (selfClipped) {
      scene::Op pop;
      pop.Kind = scene::OpKind::kPopClip;
      add(std::move(pop));
      clip = unclipped;
    }
    transform = savedTransform;
    inlineText = savedInline;
  };
  if ((e.flags & kFlagInvisible) != 0 || (e.rare().backface && e.rare().transform.facesAway())) {
    restore();
    return;
  }
  // Inside its own layer the element's self clip was applied outside.
  if (!e.effecting && selfClip(e).ok) {
    clipSelf(e);
    selfClipped = true;
    if (clip.W <= 0 || clip.H <= 0) {
      restore();
      return;
    }
  }

  if (stages().transitionLooks != nullptr) stages().transitionLooks(*this, e);
  if (stages().paintEffect && stages().paintEffect(*this, e)) {
    restore();
    return;
  }

  float a = elementAlpha(e);
  // A fading subtree is drawn into one layer and faded as a whole, so that
  // overlapping children do not show through each other.
  groupMark mark;
  // An element without children has nothing to overlap, so it skips the layer and its alpha simply
  // multiplies into the opacity.
  bool grouped = stages().groupBegin && e.first != nullptr && !e.effecting && a < 1;
  if (grouped && !stages().groupBegin(*this, e, mark)) {
    restore();
    return;
  }
  if (!grouped && !e.effecting && e.st != nullptr && e.st->effectLayer != nullptr &&
      e.extra().blur <= 0 && !e.cache && e.extra().effect == nullptr)
    e.st->effectLayer.reset();
  float o = opacity;
  // Descendants inherit the dimmed value. Under a parent opacity of 0.8, a disabled element
  // without a layer and with alpha 0.5 paints at 0.8 * 0.5 * 0.5 = 0.2. A disabled descendant is
  // halved again unless it is marked undimmed.
  if ((e.flags & kFlagDisabled) != 0 && !e.undimmed) opacity = o * 0.5f;
  // A layer of the element's own applies its alpha when it is composited.
  if (!e.effecting) opacity *= a;
  if (opacity <= 0.001f) {
    opacity = o;
    restore();
    return;
  }

  scene::Rect box{e.x, e.y, e.w, e.h};
  bool savedOpaque = opaque;
  // Descendants only append to under, so the old size is enough to drop their boxes at the end.
  size_t savedUnder = under.size();
  // An inline child's background is drawn with its runs, line by line,
  // under the paragraph's glyphs; its box is only the union of its lines.
  bool inlineChild = e.parent != nullptr && e.parent->kind == Kind::kText;
  if (!inlineChild && e.fill == kFillSolid && e.bg.A == 255 && opacity >= 1) {
    under.push_back({box, static_cast<int>(holes.size())});
  }
  // Only the part inside the clip has to be covered; what the clip cuts away cannot show a
  // different backdrop.
  scene::Rect mine = box.Intersect(clip);
  opaque = covered(mine.Empty() ? scene::Rect{mine.X, mine.Y, 0, 0} : mine);
  // The recorded boxes are in window points while this element's box is in layout space, so under
  // a transform the comparison would not hold.
  if (e.world.Set) opaque = false;

  float reach = shadowReach(e);
  // On an axis left unclipped, children can run over the border, so it is drawn after them. The
  // background is then told to leave it out, or a translucent border would blend twice.
  bool borderAfter = clipsChildren(e) && e.first != nullptr && bordered(e) &&
                     (e.borderC.A > 0 || gradientBorder(e));
  bool vis = visible(box, reach + 4);
  // Inline children may be moved into view by their own transforms.
  if (!vis && e.kind == Kind::kText && e.first != nullptr) vis = inlineVisible(e);

  if (vis && !inlineChild) {
    const std::vector<ui::shadow>& shadows = e.shadows();
    for (const ui::shadow& sh : shadows) {
      if (!sh.inset) shadow(box, e.radius, sh.x, sh.y, sh.blur, sh.spread, sh.color);
    }
    background(e, !borderAfter, box);
    // The hole erases what is already drawn there, so it comes after the background and before the
    // callbacks and children that belong on top.
    if (e.rare().webView != nullptr) hole(e);
    for (const ui::shadow& sh : shadows) {
      if (sh.inset) insetShadow(box, e.radius, e.border, sh.x, sh.y, sh.blur, sh.spread, sh.color);
    }
  }
  if (vis) {
    if (e.rare().paintFn) draw(e, /*after=*/false, box);
    if (e.kind == Kind::kText && e.tl != nullptr) {
      textStyle style = resolvedText(e);
      inlineText = &e;
      float tx = e.x + e.border[3] + e.pad[3];
      float ty = e.y + e.border[0] + e.pad[0];
      spanPaint spans;
      bool rich = stages().paintSpans && stages().paintSpans(e, spans);
      bool changing = e.contentSet && stages().contentText != nullptr &&
                      stages().contentText(*this, e, rich ? &spans : nullptr, tx, ty, style);
      if (!changing) textLayout(*e.tl, rich ? &spans : nullptr, tx, ty, style.color, style);
      if (e.rare().objectFn && stages().textObjects != nullptr)
        stages().textObjects(*this, *e.tl, e.rare().objectFn, tx, ty);
      inlineText = nullptr;
    }
    if (e.kind == Kind::kIcon) iconContent(e);
    if (e.kind == Kind::kImage &&
        !(e.contentSet && stages().contentImage != nullptr && stages().contentImage(*this, e)))
      image(e);
    if (e.kind == Kind::kTextInput && stages().paintInput != nullptr) stages().paintInput(*this, e);
  }

  bool pushed = false;
  scene::Rect savedClip = clip;
  if (clipsChildren(e)) {
    clipShape c = clipRect(e);
    pushClip(c.r, c.radii);
    pushed = true;
  }
  // Children are visited even when this box is out of view, since they may lie outside it; an
  // empty clip skips them, but the pop below is still due.
  if (!pushed || !clip.Empty()) children(e);
  if (pushed) {
    scene::Op pop;
    pop.Kind = scene::OpKind::kPopClip;
    add(std::move(pop));
    clip = savedClip;
  }
  if (vis && scrolls(e)) scrollbars(e);

  if (vis && borderAfter) border(e, box);
  if (vis && e.rare().paintAfterFn) draw(e, /*after=*/true, box);
  // Only the topmost element carrying the flag draws the outlines, because debug() covers its
  // whole subtree.
  if ((e.flags & kFlagDebug) != 0 && (e.parent == nullptr || (e.parent->flags & kFlagDebug) == 0))
    debug(e);
  if (inlineChild) {
    paintInline(e);
  } else if (vis && rt != nullptr && showsFocusRing(e) && e.id == rt->focused && rt->focusVisible) {
    // Reading focus makes a change of window focus repaint.
    rt->focusRead = true;
    if (rt->windowFocused) focusRingOf(e, box, e.radius);
  }

  opacity = o;
  if (grouped) stages().groupEnd(*this, e, mark);
  opaque = savedOpaque;
  // The holes stay in their list: one punched by a descendant still pierces an ancestor's box for
  // the siblings painted next.
  under.resize(savedUnder);
  restore();
}

void Painter::child(node& c) {
  // Under such a parent the current ink is held in the child's state, so it is copied before the
  // culling test reads it. Passing the flag on makes the grandchildren do the same.
  if (c.parent != nullptr && c.parent->inkLazy && c.st != nullptr) {
    c.ink = c.st->ink;
    c.noCull = c.st->noCull;
    c.inkLazy = true;
  }
  if (cull && !c.noCull && !inkMeets(c, clip)) {
    if (rt != nullptr) rt->culled++;
    return;
  }
  element(c);
}

void Painter::children(node& e) {
  // The overlay is kept out of z ordering because the loops below paint the lifted elements that
  // belong to each of its layers.
  if (e.zOrder && stages().paintByZ && (e.c == nullptr || &e != e.c->overlay)) {
    stages().paintByZ(*this, e);
    return;
  }
  // Flights are painted above the root's content and below the overlay, and
  // above each overlay layer they belong to.
  node* overlay = e.c != nullptr ? e.c->overlay : nullptr;
  bool root = e.c != nullptr && &e == e.c->root;
  bool flights = root;
  auto paintChild = [&](node& c) {
    if (flights && &c == overlay) {
      paintLifted(*this, nullptr);
      flights = false;
    }
    child(c);
    if (&e == overlay) paintLifted(*this, &c);
  };
  // Exit ghosts first, so that live content is drawn over leaving content;
  // then in-flow children, then sticky and absolutely placed ones above them.
  if (e.ghosts) {
    for (node* c = e.first; c != nullptr; c = c->next) {
      if (c->leaving != 0) paintChild(*c);
    }
  }
  for (node* c = e.first; c != nullptr; c = c->next) {
    if ((c->flags & kFlagAbsolute) == 0 && !c->sticky) paintChild(*c);
  }
  // Dividers lie over the in-flow children and under the sticky and absolute ones.
  if ((e.flags & kFlagDividers) != 0 && !e.grid) dividers(e);
  for (node* c = e.first; c != nullptr; c = c->next) {
    if (((c->flags & kFlagAbsolute) != 0 || c->sticky) && !(e.ghosts && c->leaving != 0))
      paintChild(*c);
  }
  // Reached with flights still set when the root painted no overlay among its children; the lifted
  // elements then go on top of everything.
  if (flights) paintLifted(*this, nullptr);
}

scene::Rect Painter::Visible() const {
  // A transform without an inverse cannot map the clip back, so the window clip is returned as it
  // is.
  if (transform.Set) {
    std::optional<scene::Affine> inverse = transform.Inverse();
    if (inverse) return transformRect(*inverse, clip);
  }
  return clip;
}

void paint(engine& rt, node* root, float w, float h, float scale) {
  scene::Scene& s = rt.scene;
  auto [pw, ph] = rt.pixels(w, h, scale);
  s.Reset(pw, ph, scene::Color{});
  s.Scale = scale;
  s.Zoom = rt.zoom();
  s.Background = {};
  if (rt.text != nullptr) {
    s.MaskAtlas = rt.text->MaskAtlas;
    s.ColorAtlas = rt.text->ColorAtlas;
    s.Text = rt.text->TextParams();
  }
  rt.paints++;
  beginParts(rt);
  Painter p(&rt, s, scale);
  p.clip = {0, 0, w, h};
  // The scene has been reset by now, so a null root leaves no ops from the last frame.
  if (root == nullptr) return;
  // The two lists are borrowed from the engine and swapped back at the end, so their storage is
  // reused from frame to frame.
  p.under.swap(rt.under);
  p.holes.swap(rt.holes);
  p.under.clear();
  p.holes.clear();
  // Ink comes from the commit; a pose that moved elements since makes it stale.
  p.cull = !rt.inkStale && !rt.noCull;
  // An opaque root makes the whole window a backdrop, recorded with 0 holes so that any hole
  // punched later pierces it.
  if (root->bg.A == 255 && root->fill == kFillSolid && (!root->opacitySet || root->opacity >= 1)) {
    s.Background = {root->bg.R, root->bg.G, root->bg.B, root->bg.A};
    p.opaque = true;
    p.under.push_back({{0, 0, w, h}, 0});
  }
  p.element(*root);
  // Runs after the tree so that its ops land above the elements, and before the lists are cleared.
  paintDrag(p, w, h);
  p.under.clear();
  p.holes.clear();
  rt.under.swap(p.under);
  rt.holes.swap(p.holes);
  endParts(rt);
}

}  // namespace orvo::ui
