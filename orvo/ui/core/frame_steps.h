#pragma once

// The steps of a frame that other parts of the toolkit own: layout, painting,
// key routing, motion and the end of a press. The frame loop (frame.cpp)
// calls each through the engine's `steps`; a step that is not filled in is
// skipped. defaultSteps names the product's functions, so every engine made
// by newRuntime runs the real passes; tests may replace single steps.
//
// Thread contract: main (UI) thread only, like the engine.

#include <functional>

#include "base/clock.h"
#include "orvo/internal/scene/transform.h"

namespace orvo::platform {
struct SurfaceEvent;
}

namespace orvo::ui {

class engine;
struct node;
struct state;
struct InputEvent;

// An element's raw input handler; true means it handled the event.
using inputHandler = std::function<bool(const InputEvent&)>;
// An element's input observer: sees events without taking them.
using inputObserver = std::function<void(const InputEvent&)>;

// Paints of one frame (or repaint): the first and at most two after a full
// glyph atlas was made roomier.
inline constexpr int kMaxPaints = 3;

struct frameSteps {
  // The element's own visual transform for its box placed at (x, y), about
  // its transform origin; the identity (unset) when it has none.
  scene::Affine (*transformAt)(const node& n, float x, float y) = nullptr;
  // Lays the whole tree out from root at the window's width and height.
  void (*layoutTree)(node* root, float w, float h) = nullptr;
  // Measures the root's content for a window that fits its content.
  void (*measureFit)(engine& rt, node* root) = nullptr;
  // Paints the tree into the engine's display list at width, height, scale.
  void (*paint)(engine& rt, node* root, float w, float h, float scale) = nullptr;
  // Routes queued key events before the build.
  void (*routeKeys)(engine& rt) = nullptr;
  // Settles the chords that found no taker, after the build and before the
  // registrations of the frame take over.
  void (*settleKeys)(engine& rt) = nullptr;
  // Advances wheel glides and scroll snaps to the frame time.
  void (*glide)(engine& rt, base::TimePoint now) = nullptr;
  // Builds the toast viewport in the overlay layer, in every pass.
  void (*buildToasts)(engine& rt) = nullptr;
  // Ends the current press, handing a release at local (x, y) to fn.
  void (*endPress)(engine& rt, const inputHandler& fn, float x, float y) = nullptr;
  // Whether (x, y), in window space before transforms, lies on a shown
  // scroll bar of st (the painter's scroll-bar geometry).
  bool (*onScrollbar)(const state& st, float x, float y) = nullptr;
  // Recomputes the hovered elements after the frame.
  void (*updateHover)(engine& rt) = nullptr;
  // Re-applies animated poses to the existing tree before a repaint.
  void (*reapplyPoses)(engine& rt) = nullptr;
  // Paints only the recorded paint parts into the last display list; false
  // when that cannot be done and the whole tree must be painted.
  bool (*repaintParts)(engine& rt, float w, float h, float scale) = nullptr;
  // Routes a surface event other than a display tick; its answer is the
  // event's result.
  bool (*routeInput)(engine& rt, const platform::SurfaceEvent& ev) = nullptr;
  // Element-local values of an element that an exit transition still shows
  // stay open until the transition ends: pruning offers a dropped state's
  // close functions here first, and the step may take them (leaving st
  // without any) to hand them to the engine's pending closes later.
  void (*holdCloses)(engine& rt, state& st) = nullptr;
  // When the engine closes: hands every held close function to the
  // engine's pending closes, after the states' own, so that they run first.
  void (*releaseCloses)(engine& rt) = nullptr;
  // When the engine closes, first: the text fields' unapplied edits go
  // into their bound strings.
  void (*keepTyped)(engine& rt) = nullptr;
};

// The steps of a new engine: layout, painting, the glides and poses of
// motion, the pointer input (event entry, hover, press ends), key routing
// and the toasts are the toolkit's own; the remaining entries are empty and those steps are
// skipped.
frameSteps defaultSteps();

}  // namespace orvo::ui
