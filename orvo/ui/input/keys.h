#pragma once

// Keys of a window's engine: the order in which a key press is offered to
// the focused element's raw handler, the editor of a focused text field
// (which queues the chords it wants), list type-ahead, the arrows of a focus
// group, Tab, and Enter and Space, before it becomes a chord queued for
// shortcut routing; the routing
// of queued chords to the registrations of the last frame at frame start
// (focus chain innermost first, then the overlay with the highest serial,
// then the window), the one retry of a chord whose registration appeared in
// the frame that saw it, and the keys held down.
//
// Thread contract: main (UI) thread only, like the engine.

#include <cstdint>
#include <vector>

#include "orvo/internal/platform/surface_event.h"

namespace orvo::ui {

class engine;
struct state;

// A chord waiting for shortcut routing.
struct keyEvent {
  platform::Modifiers mods = platform::ModNone;
  platform::Key key = platform::KeyNone;
  bool repeat = false;
  bool retried = false;  // routed once again after a miss
};

// A key held down: its logical key and the key at its place on a US layout.
struct heldKey {
  platform::Key key = platform::KeyNone;
  platform::Key physical = platform::KeyNone;
};

// Counts a click without modifiers on st (a keyboard click, or one asked for
// during the pass): on the release still due when there is one, else now.
void addPlainClick(state& st);

// Surface kinds 8 to 12 (key pressed, released, modifiers, modifier key
// pressed and released); the answer is whether the event was consumed.
bool keyEventIn(engine& rt, const platform::SurfaceEvent& ev);
// Window focus left: held keys and the keys pressed by position are
// forgotten.
void forgetKeys(engine& rt);

// The frame steps: routing of queued chords before the build, and the
// settling of chords without a taker after it (before the registrations of
// this frame take over).
void routeKeys(engine& rt);
void settleKeys(engine& rt);

// Whether a registration of the last frame claims the chord: one of the
// focus chain's elements, or the window's when withWindow is set.
bool claimedBy(engine& rt, platform::Modifiers mods, platform::Key key, bool withWindow);
// The focus chain: the focused element and its ancestors, innermost first;
// empty without focus.
void focusChain(const engine& rt, std::vector<uint64_t>& out);

// The Context queries of held keys; asking makes held-key changes ask for
// frames.
bool keyDown(engine& rt, platform::Key key);
std::vector<platform::Key> keysDown(engine& rt);

}  // namespace orvo::ui
