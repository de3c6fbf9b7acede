/*
 * Computes an element's style by copying its parent's, putting the properties that do not inherit
 * back to their initial values, and folding the element's declarations over the result in order.
 * The keyword inherit copies a property from the parent; other values go through apply, which
 * parses them into the matching field. A later declaration of a property works on what an earlier
 * one left. The parent's style must be finished first, so styles are computed from the root down,
 * beginning with initialStyle.
 */
#include "orvo/internal/svg/style.h"

#include <cmath>

#include "orvo/internal/svg/dom.h"
#include "orvo/internal/svg/text.h"

namespace orvo::svg {

namespace {

// Folds one declared value into s, which already holds the inherited or initial value. For many
// properties a value that does not parse leaves the field as it was; opacity, stop-opacity and
// stop-color go back to their initial values instead. diag is the length that percentages are
// taken of.
void apply(style& s, Prop prop, std::string_view v, double diag) {
  switch (prop) {
    case Prop::kFill:
      if (std::optional<paintSpec> p = parsePaint(v)) s.fill = std::move(*p);
      return;
    case Prop::kStroke:
      if (std::optional<paintSpec> p = parsePaint(v)) s.stroke = std::move(*p);
      return;
    case Prop::kFillOpacity:
      s.fillOpacity = parseOpacity(v, s.fillOpacity);
      return;
    case Prop::kStrokeOpacity:
      s.strokeOpacity = parseOpacity(v, s.strokeOpacity);
      return;
    case Prop::kFillRule:
      if (v == "nonzero") s.fillEvenOdd = false;
      if (v == "evenodd") s.fillEvenOdd = true;
      return;
    case Prop::kClipRule:
      if (v == "nonzero") s.clipEvenOdd = false;
      if (v == "evenodd") s.clipEvenOdd = true;
      return;
    case Prop::kStrokeWidth:
      // Zero is a valid width, but a negative one is ignored: -1 under a parent width of 2 leaves
      // 2.
      if (std::optional<double> w = parseLength(v, diag); w && *w >= 0) s.strokeWidth = *w;
      return;
    case Prop::kStrokeLinecap:
      if (v == "butt") s.cap = vec::Cap::kButt;
      if (v == "round") s.cap = vec::Cap::kRound;
      if (v == "square") s.cap = vec::Cap::kSquare;
      return;
    case Prop::kStrokeLinejoin:
      if (v == "miter" || v == "miter-clip" || v == "arcs") s.join = vec::Join::kMiter;
      if (v == "round") s.join = vec::Join::kRound;
      if (v == "bevel") s.join = vec::Join::kBevel;
      return;
    case Prop::kStrokeMiterlimit:
      if (std::optional<double> m = parseNumber(v); m && *m >= 1) s.miterLimit = *m;
      return;
    case Prop::kStrokeDasharray:
      // Assigned without a check, so a refused list such as 4 -1, which parses to no dashes, also
      // clears dashes inherited from the parent.
      s.dashes = parseDashes(v, diag);
      return;
    case Prop::kStrokeDashoffset:
      if (std::optional<double> o = parseLength(v, diag)) s.dashOffset = *o;
      return;
    case Prop::kOpacity:
      s.opacity = parseOpacity(v, 1);
      return;
    case Prop::kColor:
      // A value that does not parse, currentColor included, must leave colorSet alone too, or the
      // element would seem to have a colour of its own.
      if (std::optional<rgba> c = parseColor(v)) {
        s.color = *c;
        s.colorSet = true;
      }
      return;
    case Prop::kDisplay:
      s.display = v != "none";
      return;
    case Prop::kVisibility:
      if (v == "visible") s.visible = true;
      if (v == "hidden" || v == "collapse") s.visible = false;
      return;
    case Prop::kPaintOrder: {
      // Commas are kept inside words here, so "stroke,fill" is one word that matches neither name.
      std::vector<std::string_view> words = fields(v, Commas::kKeep);
      int strokeAt = -1, fillAt = -1;
      for (size_t i = 0; i < words.size(); ++i) {
        if (words[i] == "stroke" && strokeAt < 0) strokeAt = static_cast<int>(i);
        if (words[i] == "fill" && fillAt < 0) fillAt = static_cast<int>(i);
      }
      // An index of -1 means the word is absent. "markers stroke" gives strokeAt 1 and fillAt -1,
      // so the stroke goes first; "fill stroke" gives 1 and 0, so it does not; "normal" names
      // neither and keeps the fill first.
      s.strokeFirst = strokeAt >= 0 && (fillAt < 0 || strokeAt < fillAt);
      return;
    }
    case Prop::kClipPath:
      s.clipPath = urlID(v);
      return;
    case Prop::kMask:
      s.mask = urlID(v);
      return;
    case Prop::kMaskType:
      s.maskAlpha = v == "alpha";
      return;
    case Prop::kStopColor:
      // Stored as a kind and not resolved to s.color here, because a later declaration of the same
      // element can still change that colour.
      if (base::EqualFoldASCII(v, "currentColor")) {
        s.stopColor = paintSpec{PaintKind::kCurrent, {}, {}, PaintKind::kNone};
      } else if (std::optional<rgba> c = parseColor(v)) {
        s.stopColor = paintSpec{PaintKind::kColor, *c, {}, PaintKind::kNone};
      } else {
        s.stopColor = initialStyle().stopColor;
      }
      return;
    case Prop::kStopOpacity:
      s.stopOpacity = parseOpacity(v, 1);
      return;
  }
}

}  // namespace

// Reads from the parent and not from the style being built, so it also undoes an earlier
// declaration: green from a style sheet followed by fill:inherit ends as the parent's fill. A new
// property needs a case here as well as in apply.
void style::inherit(Prop prop, const style& parent) {
  switch (prop) {
    case Prop::kFill:
      fill = parent.fill;
      return;
    case Prop::kFillOpacity:
      fillOpacity = parent.fillOpacity;
      return;
    case Prop::kFillRule:
      fillEvenOdd = parent.fillEvenOdd;
      return;
    case Prop::kStroke:
      stroke = parent.stroke;
      return;
    case Prop::kStrokeWidth:
      strokeWidth = parent.strokeWidth;
      return;
    case Prop::kStrokeOpacity:
      strokeOpacity = parent.strokeOpacity;
      return;
    case Prop::kStrokeLinecap:
      cap = parent.cap;
      return;
    case Prop::kStrokeLinejoin:
      join = parent.join;
      return;
    case Prop::kStrokeMiterlimit:
      miterLimit = parent.miterLimit;
      return;
    case Prop::kStrokeDasharray:
      dashes = parent.dashes;
      return;
    case Prop::kStrokeDashoffset:
      dashOffset = parent.dashOffset;
      return;
    case Prop::kOpacity:
      opacity = parent.opacity;
      return;
    case Prop::kColor:
      color = parent.color;
      colorSet = parent.colorSet;
      return;
    case Prop::kDisplay:
      display = parent.display;
      return;
    case Prop::kVisibility:
      visible = parent.visible;
      return;
    case Prop::kPaintOrder:
      strokeFirst = parent.strokeFirst;
      return;
    case Prop::kClipPath:
      clipPath = parent.clipPath;
      return;
    case Prop::kClipRule:
      clipEvenOdd = parent.clipEvenOdd;
      return;
    case Prop::kMask:
      mask = parent.mask;
      return;
    case Prop::kMaskType:
      maskAlpha = parent.maskAlpha;
      return;
    case Prop::kStopColor:
      stopColor = parent.stopColor;
      return;
    case Prop::kStopOpacity:
      stopOpacity = parent.stopOpacity;
      return;
  }
}

const style& initialStyle() {
  // Never deleted, so the returned reference stays valid until the process ends.
  static const style* initial = new style();
  return *initial;
}

style computeStyle(const elem& e, const style& parent, double vw, double vh) {
  style s = parent;
  const style& initial = initialStyle();
  // Without these resets the copied values would act again on each child: under a group of opacity
  // 0.5, a child that declares none would get 0.5 too instead of 1.
  s.opacity = initial.opacity;
  s.display = initial.display;
  s.clipPath.clear();
  s.mask.clear();
  s.maskAlpha = initial.maskAlpha;
  s.stopColor = initial.stopColor;
  s.stopOpacity = initial.stopOpacity;
  // For a 100 x 100 viewport this is sqrt(20000 / 2) = 100, so a stroke width of 10% becomes 10.
  double diag = std::sqrt((vw * vw + vh * vh) / 2);
  for (const decl& d : e.props) {
    // Caught before apply, which would take the word for an ordinary value: display, for one,
    // would turn on whatever the parent has.
    if (d.value == "inherit") {
      s.inherit(d.prop, parent);
      continue;
    }
    apply(s, d.prop, d.value, diag);
  }
  return s;
}

}  // namespace orvo::svg
