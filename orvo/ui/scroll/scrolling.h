#pragma once

// The engine's side of scrolling: what the placement pass, the frame loop
// and input routing call to move scroll containers. Views use scroll.h;
// this header is private to the toolkit.
//
// Offsets live in the container's state (scrollX, scrollY; for a
// right-to-left horizontal scroller counted from the right end) and are
// clamped to 0..(content extent - box size) by placement. Wheel notches
// arrive between frames and only set up glides; the glides move offsets at
// the start of the next frame.
//
// Thread contract: main (UI) thread only.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "orvo/internal/scene/geometry.h"
#include "orvo/ui/layout/layout_hooks.h"
#include "orvo/ui/scroll/scroll.h"

namespace orvo::ui {

class engine;
struct node;
struct state;
struct snapState;

// --- Snap modes and views' requests (scroll.cpp, snap.cpp) ---

inline constexpr uint8_t SnapNone = 0;
inline constexpr uint8_t SnapMandatory = 1;
inline constexpr uint8_t SnapProximity = 2;

// TrackScroll: binds s (none detaches) and adopts offsets the caller wrote.
void trackScroll(node& n, ScrollState* s);
// ScrollIntoView: queues n for a reveal after this frame's layout.
void scrollIntoView(node& n, std::initializer_list<ScrollIntoViewOptions> options);

// --- Scroll state and reveals (scroll.cpp) ---

// Takes the bound ScrollState's offsets (running its ScrollTo glide first)
// into the container's state; true when they changed.
bool adoptScroll(node& e);
// The new offset for alignment a: current offset, element position and
// size, lead and end of the view, all from the container's origin.
double offset(uint8_t a, double current, double position, float size, float lead, float end);
// Reveals every queued element (found in pre-order, hidden subtrees
// skipped) in queue order; ids not found are dropped.
void revealAll(node& root, std::vector<revealAsk>& queue);
// Reveals one laid-out element through all its scrolling ancestors.
void revealNode(node& e, const ScrollIntoViewOptions& o);
// Queues a reveal of id with default options (focus moves); outside a
// frame, asks for one.
void reveal(engine& rt, uint64_t id);
// Starts a reveal glide of container e towards the stored offsets (tx, ty).
void glideScroll(engine& rt, node& e, const Animation& a, base::TimePoint now, double tx,
                 double ty);
// Records the offsets before the first move of this frame.
void markMove(engine& rt, state& st);
// Moves a container to the offsets (x, y): the frame's first move is marked
// and a tracked ScrollState follows. False when they are where it is.
bool storeScroll(engine& rt, state& st, double x, double y);

// --- Wheel glides and the scroll step (wheel.cpp) ---

// Whether a notch (dx, dy) would move the container, counting what its
// wheel glide has still to apply; false passes the notch outwards.
bool wheelMoves(const state& st, float dx, float dy);
// Adds a notch to the container's wheel glide (a 150 ms EaseOut curve
// restarted from where it is).
void wheelScroll(engine& rt, state& st, float dx, float dy);
// Advances every wheel and reveal glide to the frame time.
void glideWheels(engine& rt, base::TimePoint now);
// The clamped scroll step: false when the offsets did not change.
bool scrollBy(engine& rt, state& st, double dx, double dy);
// The largest offsets of a committed container.
double maxScrollX(const state& st);
double maxScrollY(const state& st);

// --- Snapping (snap.cpp) ---

// The snap step of placement, for a container that asks for snapping or
// already has a controller.
void placeSnaps(node& e);
// Offers a step of input to the container's snapping: (glided, consumed).
std::pair<bool, bool> snapNotch(engine& rt, state& st, float dx, float dy);
// Lists the container in `snapping`; outside a frame, asks for one.
void snapFrame(engine& rt, uint64_t id);
// Runs the snap work of every listed container.
void glideSnaps(engine& rt, base::TimePoint now);
// Stops gliding and settling and forgets the resting targets.
void snapHalt(snapState& s);
// The container was scrolled freely: settle after delay.
void snapScrolled(engine& rt, state& st, base::Duration delay);
// An element of the container was revealed without animation.
void snapRevealed(snapState& s, const node& revealed, const node& container);

// --- Sticky elements (sticky.cpp) ---

// A node's window origin, for the sticky computation.
using originFn = scene::Vec2 (*)(const node& n);
// The shift that keeps sticky e inside its scroll container's view, for e
// at window position (x, y) without the shift.
std::pair<float, float> stickyShift(const node& e, originFn origin, float x, float y);
// A placed node's position.
scene::Vec2 placedOrigin(const node& n);
// The shift along one axis (see sticky.cpp).
float stick(bool hasStart, bool hasEnd, bool endWins, float start, float end, float marginStart,
            float marginEnd, float containStart, float containEnd, float viewStart, float viewEnd);

// Installs the scrolling hooks of the layout pass: adopting caller-held
// states, reveals and sticky shifts. The snap step comes with ScrollSnap.
void installScrolling(layoutHooks& hooks);
// The frame step that advances wheel and snap glides.
void glide(engine& rt, base::TimePoint now);

}  // namespace orvo::ui
