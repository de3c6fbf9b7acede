#pragma once

// Visibility queries with margins: whether an element was visible in the
// last committed frame with the view grown or shrunk by CSS-like margins,
// or with at least a given share of its area visible. Views use them to
// start an animation, load data or count an impression when an element
// scrolls into sight. They read what the previous commit stored in the
// element's state and walk its clipping ancestors again only when margins
// are involved.
//
// Margins read like the CSS shorthand: one value for all sides; two for
// (top and bottom, left and right); three for (top, left and right,
// bottom); four for (top, right, bottom, left); any other count is none.
// Positive margins grow the area in which the element counts as visible.
//
// Thread contract: main (UI) thread only, during build passes.

#include <initializer_list>

#include "orvo/internal/scene/geometry.h"

namespace orvo::ui {

class engine;
struct node;
struct state;

// Top, right, bottom and left margins.
struct margins {
  float top = 0, right = 0, bottom = 0, left = 0;
  bool zero() const { return top == 0 && right == 0 && bottom == 0 && left == 0; }
};
margins readMargins(std::initializer_list<float> values);

// The part of st's transformed box within the window and its clipping
// ancestors, with the window and scrolling ancestors grown by m.
scene::Rect visibleWithin(const engine& rt, const state& st, const margins& m);

bool inViewMargin(node& n, std::initializer_list<float> margins);
bool inViewAmount(node& n, float amount, std::initializer_list<float> margins);

}  // namespace orvo::ui
