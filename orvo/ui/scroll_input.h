#pragma once

// Wheel, trackpad and magnify input of a window's engine: which element of
// the hit chain at the pointer takes a scroll (a raw handler first, then the
// innermost container that can still move that way) and how (a snap notch,
// a wheel glide for wheel lines, or a direct step for precise deltas and
// with Reduce Motion); a magnify step goes only to the innermost raw
// handler. Keyboard scrolling and scroll-bar presses come with the drag and
// scroll-bar input and are not handled here.
//
// Thread contract: main (UI) thread only, like the engine.

namespace orvo::platform {
struct SurfaceEvent;
}

namespace orvo::ui {

class engine;

// Surface kind 6, after the pointer moved to the event's point; true when a
// raw handler took the scroll or a container moved or glides.
bool scrollInput(engine& rt, const platform::SurfaceEvent& ev);
// Surface kind 7, after the pointer moved; true when a raw handler took it.
bool zoomInput(engine& rt, const platform::SurfaceEvent& ev);

}  // namespace orvo::ui
