#pragma once

// style is the computed style of one element: the 22 presentation properties
// folded from its cascaded declarations onto its parent's computed style.
// Inherited properties come along from the parent; the others (opacity,
// display, clip-path, mask, mask-type, stop-color, stop-opacity) start from
// their initial values on every element. A plain value.

#include <string>
#include <vector>

#include "orvo/internal/svg/properties.h"
#include "orvo/internal/svg/values.h"
#include "orvo/internal/vec/stroker.h"

namespace orvo::svg {

struct elem;

struct style {
  paintSpec fill{PaintKind::kColor, {0, 0, 0, 1}, {}, PaintKind::kNone};
  paintSpec stroke;
  double fillOpacity = 1;
  double strokeOpacity = 1;
  bool fillEvenOdd = false;
  bool clipEvenOdd = false;
  double strokeWidth = 1;
  double miterLimit = 4;
  vec::Cap cap = vec::Cap::kButt;
  vec::Join join = vec::Join::kMiter;
  std::vector<double> dashes;
  double dashOffset = 0;
  rgba color;
  // A color property is in force here (set on the element or an ancestor);
  // only then does currentColor resolve inside the document.
  bool colorSet = false;
  bool visible = true;
  bool strokeFirst = false;
  double opacity = 1;
  bool display = true;
  std::string clipPath;
  std::string mask;
  bool maskAlpha = false;
  paintSpec stopColor{PaintKind::kColor, {0, 0, 0, 1}, {}, PaintKind::kNone};
  double stopOpacity = 1;

  // Copies one property (for color, colorSet too) from parent.
  void inherit(Prop prop, const style& parent);
};

// The initial values; the parent style of the root element.
const style& initialStyle();

// The element's style from its declarations (e.props) and its parent's style;
// percentages of stroke widths and dashes are of the normalised diagonal of
// the viewport vw x vh.
style computeStyle(const elem& e, const style& parent, double vw, double vh);

}  // namespace orvo::svg
