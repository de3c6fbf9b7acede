#pragma once

// Opacity groups: an element faded below full opacity must look as if its
// whole subtree were painted opaque and then faded as one picture.
// Multiplying the opacity into every op gives that only when no two ops
// overlap; where they do (a label on a button's background) the overlap
// shows through. So a group is painted flat first, its ops are checked for
// overlap, and only an overlapping group is painted again, in the same
// frame, through an offscreen layer that replaces its flat ops. The element
// state remembers the decision (`grouped`): a group known to overlap goes
// straight to its layer next frame, and one that stopped overlapping falls
// back to flat painting.
//
// Thread contract: UI thread only; linkGroups may be called from any build
// code and fills the slots once.

#include <cstddef>
#include <span>
#include <utility>

#include "orvo/internal/scene/geometry.h"
#include "orvo/internal/scene/scene.h"
#include "orvo/ui/style/paint_stages.h"

namespace orvo::ui {

class Painter;
struct node;

// Fills the paint pass's group slots, once per process. Called by every
// setter that can fade a subtree; until then faded elements are painted
// flat without a check.
void linkGroups();

// Group begin: draws e from its layer when it was grouped last frame and
// still overlaps (false: e is done); otherwise marks where its flat
// painting starts (true).
bool paintGroup(Painter& p, node& e, groupMark& mark);
// Group end: after e was painted flat from mark on, paints it through its
// layer when those ops overlap.
void checkFlat(Painter& p, node& e, const groupMark& mark);
// Paints e's group through its layer, taking back the flat painting from
// mark when one is given; false when the group needs no layer (or cannot
// have one) and is to be painted flat.
bool groupLayer(Painter& p, node& e, const groupMark* mark);
// The part of e's group worth a layer, in e's layout coordinates.
scene::Rect groupArea(const Painter& p, const node& e);
// Removes the flat painting since mark; canvases listed from `kept` on (the
// layer and those nested in it) stay.
void takeBack(Painter& p, const groupMark& mark, size_t kept);

// Whether the ops overlap each other inside clip (device pixels); second:
// the group cannot go through a layer (a hole, or an effect reading the
// backdrop).
std::pair<bool, bool> overlapping(const scene::Scene& s, std::span<const scene::Op> ops,
                                  const scene::Rect& clip);
// The pixel bounds of a glyph run's glyphs; empty for an invalid range.
scene::Rect glyphBounds(const scene::Scene& s, const scene::Op& op);

}  // namespace orvo::ui
