#pragma once

// Absolute and anchored placement: out-of-flow children are sized and placed
// against their container's padding box after its own layout, by insets or
// by a pair of anchor points; popups attached to another element flip to
// the other side of their target and slide along it to stay in the window.
//
// Thread contract: UI thread only, inside the layout pass.

#include <array>
#include <utility>

#include "orvo/internal/scene/geometry.h"
#include "orvo/ui/layout/layout_hooks.h"

namespace orvo::ui {

struct node;

// Places the absolute children of a container whose own layout is done.
void layoutAbsolute(node& container);
// Re-aims the container's attached popups at their targets' current boxes.
void reattach(node& container);
// Installs the two functions above in the layout pass's hooks.
void installPlacement(layoutHooks& hooks);

// One axis of popup placement against a target at t of length tl: the
// position and whether it flipped. ft, fo: the target's and the element's
// anchor fractions; l the element's length; m its margin; v the window's.
std::pair<bool, float> alongTarget(float t, float tl, float ft, float fo, float l, float m,
                                   float v);
// (target fx, fy, own fx, fy) with start and end resolved by direction.
std::array<float, 4> attachFractions(const node& e);

// The element's window-space origin and box in this frame's layout, before
// transforms; and the box it shows through the transforms of its chain.
scene::Vec2 laidOutOrigin(const node& e);
// The same without e's own sticky shift: its ancestors' laid-out origins
// minus their scroll offsets (right-to-left aware).
scene::Vec2 flowOrigin(const node& e);
scene::Rect laidOutBox(const node& e);
scene::Rect laidOutVisualBox(const node& e);

}  // namespace orvo::ui
