#pragma once

// Event entry and pointer input of a window's engine. routeInput is the one
// entry for every surface event other than a display tick: an event only
// records what happened (in the engine and in element states) and asks for
// a frame; view code reads it with the element queries while it builds.
// Raw input handlers are the exception: they are called from here, as
// events arrive, never during a build.
//
// The hover chain is kept outermost first (the innermost element last); it
// is frozen while a press is held and recomputed on moves without a press,
// at release and after every frame (rehover).
//
// Thread contract: main (UI) thread only, like the engine.

#include <cstdint>
#include <vector>

#include "orvo/ui/core/frame_steps.h"
#include "orvo/ui/input/input_event.h"

namespace orvo::ui {

// The frame steps that defaultSteps installs.
// Handles one surface event; the answer is the event's result (consumed or
// accepted), meaningful only for the kinds that have one.
bool routeInput(engine& rt, const platform::SurfaceEvent& ev);
// Ends the current press: the element lets go of it and fn, when set,
// receives a pointer-up at local (x, y).
void endPress(engine& rt, const inputHandler& fn, float x, float y);
// Recomputes the hover chain under the still pointer after a frame, so that
// hover follows content that moved; asks for another frame when a hover
// reader is under the pointer and the chain changed.
void rehover(engine& rt);

// The hit chain at window point (x, y) into out: the topmost element hit
// and its ancestors, outermost first; empty when nothing was hit.
void hitChain(engine& rt, float x, float y, std::vector<uint64_t>& out);
// Makes chain the hover chain (the buffers are swapped) and reports whether
// it differed; a change asks for a frame when an element that reads hover or
// the pointer was or is in the chain.
bool setHover(engine& rt, std::vector<uint64_t>& chain);
// Hands ev to st's raw handler at the pointer, in st's coordinates; true
// when the handler took it (a frame is then requested).
bool deliver(engine& rt, state& st, InputEvent ev);
// Whether the pointer (or, while a release is due, the release point) lies
// on st by the hit test, in window points.
bool pointerOn(engine& rt, const state& st);

}  // namespace orvo::ui
