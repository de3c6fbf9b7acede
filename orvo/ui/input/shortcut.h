#pragma once

// Element-level shortcuts: an element registers a chord in every pass in
// which it wants it, and the key routing of the next frame delivers a
// matching key press to it. Thread contract: main (UI) thread only.

#include "orvo/internal/platform/surface_event.h"

namespace orvo::ui {

class engine;
struct node;

// Registers the chord for n (when enabled) for the next frame's key routing
// and reports whether it was delivered to n in this pass; a delivered chord
// is used up, consumes the pass and records whether it came from a key
// repeat. Pending value inputs are applied first.
bool shortcut(node& n, platform::Modifiers mods, platform::Key key);

// The window-level shortcut of a build pass: not registered (false) while a
// modal is active and the element being built into is outside it, or in
// inert content; otherwise registered under id 0 and reported like an
// element's.
bool windowShortcut(engine& rt, platform::Modifiers mods, platform::Key key);
// Whether the window may register shortcuts from where the build is now: not
// in inert content, nor outside the active modal.
bool windowShortcutHere(const engine& rt);
// Registers the window chord and reports its delivery, without asking where
// the build is (the window shortcut actions asked when they were added).
bool takeWindowShortcut(engine& rt, platform::Modifiers mods, platform::Key key);

}  // namespace orvo::ui
