#pragma once

// In-window drag and drop of values. An element made a drag source (Drag,
// or a list row's value function) is pressed and moved 4 points; the engine
// then holds one valueDrag, a translucent copy of the source follows the
// pointer, and the release drops the value on the innermost accepting
// element under the pointer (a reorderable list) or reports a miss to the
// source. A press on a plain child of a drag source (a label, a button) is
// handed over to the source once it moves 4 points, so the child is not
// clicked. Escape cancels a drag; the release then drops nothing.
//
// The pointer code calls dragPress, dragMove and dragEnd; key routing calls
// dragCancel; the frame loop calls dragScroll before the build and the paint
// pass calls paintDrag after the tree.
//
// Thread contract: main (UI) thread only, like the engine.

#include <any>
#include <cstdint>
#include <utility>
#include <vector>

#include "orvo/internal/scene/geometry.h"

namespace orvo::ui {

class engine;
class Painter;
struct node;
struct state;
struct heldDrop;

// The engine's one current drag (engine::drag), shared with system drags.
struct valueDrag {
  uint64_t src = 0;          // the source's element id
  std::any value;            // the dragged value
  float offX = 0, offY = 0;  // the press point inside the source, local points
  uint64_t over = 0;         // the accepting element under the pointer, 0 none
  node* elem = nullptr;      // the source's node, when built in elemFrame
  uint64_t elemFrame = 0;
  bool canceled = false;  // Escape was pressed; nothing is dropped
  bool native = false;    // a system drag
  int count = 0;          // items carried, for the badge
};

// Whether a value drag (not a system drag, not cancelled) is under way: its
// preview and drop targets follow the pointer, so repaint-only frames refuse.
bool valueDragInProgress(const engine& rt);

// Whether st carries a value or data to drag.
bool dragSource(const state& st);

// At a press held by st (the hover chain outermost first): the drag
// source that takes the press over once it moves, 0 for none.
uint64_t pressDragger(engine& rt, const std::vector<uint64_t>& chain, const state& pressed);
// On every pointer move while pressed, after the pointer moved to (x, y).
void dragMove(engine& rt, float x, float y);
// At the release of the press button: true when a drag ended (dropped,
// missed or cancelled), so the press ends without a click.
bool dragEnd(engine& rt);
// Escape: true when it cancelled a drag.
bool dragCancel(engine& rt);
// Once per frame: a value drag, or a data drag hovering over the window,
// resting near the top or bottom edge of a vertical scroller scrolls it.
void dragScroll(engine& rt);
// After the tree was painted: the dragged copy and its count badge.
void paintDrag(Painter& p, float width, float height);
// The accepting element under (x, y) for value, 0 for none.
uint64_t valueTarget(engine& rt, const std::any& value, float x, float y);
// For a list that reorders rows: the value dropped on st this frame (the
// drop is consumed) or else the value drag in progress over it; false when
// neither.
bool valueOver(engine& rt, state& st, heldDrop& out);

// A drag source built this frame (Drag, a list row): when the drag under
// way is its, the dragged copy is painted from this node.
void noteDragSource(engine& rt, node& n);

// The element interface: Drag, Dragging and DragMissed.
void setDrag(node& n, std::any value);
bool askDragging(node& n);
std::pair<scene::Vec2, bool> askDragMissed(node& n);

}  // namespace orvo::ui
