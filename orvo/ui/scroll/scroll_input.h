#pragma once

// Wheel, trackpad and magnify input of a window's engine: which element of
// the hit chain at the pointer takes a scroll (a raw handler first, then the
// innermost container that can still move that way) and how (a snap notch,
// a wheel glide for wheel lines, or a direct step for precise deltas and
// with Reduce Motion); a magnify step goes only to the innermost raw
// handler. Keyboard scrolling moves the focused container (else the one under
// the pointer) by fixed steps that never glide; a primary press on a shown
// scroll bar pages the container or starts a thumb drag.
//
// Thread contract: main (UI) thread only, like the engine.

#include <cstdint>
#include <vector>

#include "orvo/internal/platform/surface_event.h"

namespace orvo::ui {

class engine;

// Surface kind 6, after the pointer moved to the event's point; true when a
// raw handler took the scroll or a container moved or glides.
bool scrollInput(engine& rt, const platform::SurfaceEvent& ev);
// Surface kind 7, after the pointer moved; true when a raw handler took it.
bool zoomInput(engine& rt, const platform::SurfaceEvent& ev);
// A key that no earlier routing step took; true when a container moved.
bool scrollKey(engine& rt, platform::Modifiers mods, platform::Key key);
// A primary press at window point (x, y) over the hit chain (outermost
// first): true when it landed on a shown scroll bar, which then pages the
// container or starts a thumb drag (engine::scrollDrag).
bool scrollbarPress(engine& rt, const std::vector<uint64_t>& chain, float x, float y);
// A pointer move to (x, y) during a thumb drag.
void scrollThumbMove(engine& rt, float x, float y);
// The release that ends a thumb drag; false when none runs.
bool scrollThumbEnd(engine& rt);

}  // namespace orvo::ui
