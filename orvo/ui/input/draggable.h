#pragma once

// Draggable elements: an element moved directly by the pointer along the
// allowed axes, stretching with resistance past its bounds (or stopping at
// them), thrown with the release velocity, optionally snapped, and settled
// by an animation. The offset lives in the application's point variable; the
// element is drawn moved through its pose, so the view never applies it.
//
//   el.Draggable(&offset, {.Axis = Orientation::kHorizontal, .Bounds = Rect{-200, 0, 200, 0}});
//
// Thread contract: main (UI) thread only, like the state that keeps the
// record.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "orvo/internal/scene/geometry.h"
#include "orvo/ui/core/commit.h"
#include "orvo/ui/motion/motion.h"

namespace orvo::ui {

class engine;
struct node;
struct state;

struct DraggableOptions {
  Orientation Axis = Orientation::kNone;  // kNone means both
  std::optional<scene::Rect> Bounds;      // offset x in [X, X + W], y in [Y, Y + H]
  bool Rigid = false;                     // stop at the bounds instead of stretching
  // Chooses the resting place from the projected release position.
  std::function<scene::Vec2(scene::Vec2)> Snap;
  ui::Animation Animation;  // an eased curve when its Duration > 0, else a spring
};

// The per-element record of a draggable (the state's `dragRec`).
struct draggableRec {
  std::array<channel, 2> ch;  // the shown x and y offsets
  uint64_t frame = 0;         // engine frame of the last Draggable call
  Orientation axes = Orientation::kBoth;
  scene::Rect bounds;
  bool bounded = false;
  bool rigid = false;
  bool pressing = false;
  bool caught = false;  // the press stopped a running throw or settle
  scene::Vec2 from;     // the shown offset when the press began
  scene::Vec2 own;      // the offset when the view passes no variable
};

// Declares n draggable for this frame and runs one step of its motion.
void setDraggable(node& n, scene::Vec2* at, const DraggableOptions& o);
// The shown offset of a draggable that ran in this or the previous frame,
// advanced to the frame time; keeps frames coming while it moves.
scene::Vec2 askDragOffset(node& n);
// Whether n's draggable record was used in this or the previous frame.
bool draggableLive(const engine& rt, const state& st);
// A live draggable held with the primary button that has moved 4 points.
bool draggableDragging(const engine& rt, const node& n);
// The shown offset of st's live draggable at now, its channels advanced;
// (0, 0) without one. Sets moving when a channel still runs.
scene::Vec2 draggableShown(const engine& rt, state& st, base::TimePoint now, bool* moving);
// Whether a live draggable channel of st moves or waits.
bool draggableRuns(const engine& rt, const state& st);
// The release velocity a throw uses: 0 when not finite, at most 8000 points
// per second in the same direction.
scene::Vec2 flingVelocity(scene::Vec2 v);

}  // namespace orvo::ui
