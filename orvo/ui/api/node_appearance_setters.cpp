/*
 * Stores how a node looks and how it takes input, through setters that return the node so calls
 * can be chained. Plain settings sit on the node itself, while bulkier ones go into side records
 * reached through more(), moreExtra() and setExtra(). The gradients, stripes and material share
 * the single field fill, so the last of them called is the one chosen. Setters whose result needs
 * further machinery also call installEffects(), linkGroups() or installTextObjects(), and a new
 * setter of that kind has to do the same.
 */
#include <algorithm>
#include <cmath>
#include <utility>

#include "orvo/ui/core/context.h"
#include "orvo/ui/core/element.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/paint/effect_layer.h"
#include "orvo/ui/paint/material.h"
#include "orvo/ui/paint/opacity_group.h"
#include "orvo/ui/paint/paint.h"

namespace orvo::ui {
namespace {

// The gradient record, made the first time a node of this arena slot needs
// one and kept while the slot is reused.
gradients& ensureGradients(std::unique_ptr<gradients>& grads) {
  if (grads == nullptr) grads = std::make_unique<gradients>();
  return *grads;
}

}  // namespace

node* node::Background(Color color) {
  bg = color;
  // Only the gradient fills give way to the plain color. Stripes and a material stay chosen, and
  // the color is just stored beside them.
  if (fill == kFillLinear || fill == kFillConic || fill == kFillRadial) fill = kFillSolid;
  return this;
}

node* node::Gradient(Color from, Color to, float angle) {
  ui::LinearGradient& grad = moreExtra().grad;
  // The old list is moved out, emptied and handed back, so its storage is reused when a gradient
  // is set again. This has to happen before grad is overwritten.
  std::vector<GradientStop> stops = std::move(grad.Stops);
  stops.clear();
  grad = ui::LinearGradient{
      from, to, angle, /*Start=*/0, /*End=*/0, /*Oklab=*/false, std::move(stops)};
  fill = kFillLinear;
  return this;
}

node* node::LinearGradient(const ui::LinearGradient& g) {
  moreExtra().grad = g;
  fill = kFillLinear;
  return this;
}

node* node::ConicGradient(const ui::ConicGradient& g) {
  ensureGradients(moreExtra().grads).conic = g;
  fill = kFillConic;
  return this;
}

node* node::RadialGradient(const ui::RadialGradient& g) {
  ensureGradients(moreExtra().grads).radial = g;
  fill = kFillRadial;
  return this;
}

node* node::BorderLinearGradient(const ui::LinearGradient& g) {
  gradients& r = ensureGradients(moreExtra().grads);
  r.borderLinear = g;
  // Picks between the two border gradients and is separate from fill, so a border gradient leaves
  // the background as it was.
  r.border = kBorderPaintLinear;
  return this;
}

node* node::BorderConicGradient(const ui::ConicGradient& g) {
  gradients& r = ensureGradients(moreExtra().grads);
  r.borderConic = g;
  r.border = kBorderPaintConic;
  return this;
}

node* node::Stripes(Color color, float width, float gap, float angle) {
  more().stripes = {color, width, gap, angle};
  fill = kFillStripes;
  return this;
}

node* node::BorderStyle(ui::BorderStyle style) {
  setExtra(&nodeExtra::borderStyle, style);
  return this;
}

node* node::Blur(float v) {
  // A comparison with NaN is false, so NaN is stored as 0, just like a negative blur.
  setExtra(&nodeExtra::blur, v > 0 ? v : 0);
  if (v > 0) installEffects();
  return this;
}

node* node::Effect(ui::Effect* e) {
  // Only the pointer is kept, so the effect has to outlive its use by the node. Null takes the
  // effect off.
  moreExtra().effect = e;
  if (e != nullptr) installEffects();
  return this;
}

node* node::Border(float width, Color color) {
  border = {width, width, width, width};
  borderC = color;
  // All four widths are now given as physical sides, so the start and end marks of the border are
  // dropped; other marks in logical stay.
  logical &= ~kLogicalBorder;
  noteStyle(border, logical);
  return this;
}

node* node::BorderWidth(std::initializer_list<float> values) {
  border = sides(values);
  logical &= ~kLogicalBorder;
  noteStyle(border, logical);
  return this;
}

node* node::BorderColor(Color color) {
  borderC = color;
  return this;
}

node* node::Dividers(float width, Color color) {
  // An invisible divider changes nothing and does not remove dividers asked for earlier.
  if (width <= 0 || color.A == 0) return this;
  flags |= kFlagDividers;
  if (c != nullptr) c->dividers.push_back({this, width, color});
  return this;
}

node* node::Radius(std::initializer_list<float> values) {
  const float* v = values.begin();
  // Other counts match neither line and keep the old radius, and an empty list is never read from.
  if (values.size() == 1) radius = {v[0], v[0], v[0], v[0]};
  if (values.size() == 4) radius = {v[0], v[1], v[2], v[3]};
  return this;
}

node* node::Shadow(float x, float y, float blur, float spread, Color color) {
  moreShadows().push_back({x, y, blur, spread, color, /*inset=*/false});
  return this;
}

node* node::InsetShadow(float x, float y, float blur, float spread, Color color) {
  moreShadows().push_back({x, y, blur, spread, color, /*inset=*/true});
  return this;
}

node* node::NoShadow() {
  // The block is touched only once the node has shadows of its own.
  if (shadowsSet) shadowBlock->clear();
  return this;
}

node* node::Opacity(float v) {
  // NaN is caught first because std::clamp would hand it back unchanged.
  opacity = std::isnan(v) ? 0 : std::clamp(v, 0.0f, 1.0f);
  // Records that an opacity was asked for, whatever the value, even 1.
  opacitySet = true;
  linkGroups();
  return this;
}

node* node::Material(std::shared_ptr<ui::Material> m) {
  // A material with a builder is swapped for the one built for this element. The old one stays
  // alive during the call, since m is assigned only afterwards.
  if (m != nullptr && m->builder() != nullptr) m = m->builder()->BuildMaterial(Element::of(this));
  more().material = std::move(m);
  fill = kFillMaterial;
  return this;
}

node* node::Cache() {
  cache = true;
  installEffects();
  linkGroups();
  return this;
}

node* node::Cursor(uint8_t shape) {
  // Stored one higher, so shape 0 becomes 1; shape 255 would wrap round to 0.
  cursor = static_cast<uint8_t>(shape + 1);
  return this;
}

node* node::Invisible() {
  flags |= kFlagInvisible;
  return this;
}

node* node::Debug() {
  flags |= kFlagDebug;
  return this;
}

node* node::Hidden(bool hide) {
  hidden = hide;
  return this;
}

node* node::Focusable() {
  flags |= kFlagFocusable;
  return this;
}

node* node::TabStop(bool stop) {
  // Set in both cases: leaving the tab order does not stop the element from taking focus.
  flags |= kFlagFocusable;
  if (stop) {
    flags &= ~kFlagNotTabStop;
  } else {
    flags |= kFlagNotTabStop;
  }
  return this;
}

node* node::KeepFocus() {
  flags |= kFlagKeepsFocus;
  return this;
}

node* node::FocusRing(bool shown) {
  if (shown) {
    flags &= ~kFlagNoFocusRing;
  } else {
    flags |= kFlagNoFocusRing;
  }
  return this;
}

node* node::FocusRingOffset(float v) {
  more().ringOffset = v;
  // The bit tells an offset of 0 that was asked for from one never set.
  ringSet |= kRingOffsetSet;
  return this;
}

node* node::FocusRingColor(Color color) {
  more().ringColor = color;
  ringSet |= kRingColorSet;
  return this;
}

node* node::Disabled(bool disabled) {
  if (disabled) {
    flags |= kFlagDisabled;
  } else {
    flags &= ~kFlagDisabled;
  }
  return this;
}

node* node::DimDisabled(bool dim) {
  undimmed = !dim;
  return this;
}

bool node::IsDisabled() const {
  // Starts at the node itself and stops at the first disabled one, so Disabled(false) on a child
  // cannot lift what a parent set.
  for (const node* at = this; at != nullptr; at = at->parent) {
    if ((at->flags & kFlagDisabled) != 0) return true;
  }
  return false;
}

node* node::IgnoreInput(bool ignore) {
  ignoreInput = ignore;
  return this;
}

node* node::AccessHidden(bool hide) {
  accessHidden = hide;
  return this;
}

node* node::AccessDisabled(bool disabled) {
  // Kept apart from kFlagDisabled, so it has no effect on IsDisabled().
  accessDisabled = disabled;
  return this;
}

node* node::Label(std::string_view text) {
  moreExtra().label = text;
  return this;
}

node* node::DragWindow() {
  flags |= kFlagDragsWindow;
  return this;
}

node* node::PassThrough() {
  flags |= kFlagPassThrough;
  return this;
}

node* node::MaximizeButton() {
  maximizeButton = true;
  return this;
}

node* node::WebView(std::shared_ptr<ui::WebView> v) {
  more().webView = std::move(v);
  return this;
}

node* node::HitTest(std::function<bool(float, float, scene::Rect)> fn) {
  more().hitFn = std::move(fn);
  return this;
}

node* node::Draw(drawFn fn) {
  more().paintFn = std::move(fn);
  return this;
}

node* node::DrawOver(drawFn fn) {
  more().paintAfterFn = std::move(fn);
  return this;
}

node* node::DrawObjects(drawObjectFn fn) {
  more().objectFn = std::move(fn);
  // Unlike Draw and DrawOver, this also needs the text object support installed.
  installTextObjects();
  return this;
}

}  // namespace orvo::ui
