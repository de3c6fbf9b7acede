#pragma once

// Input observers (ObserveInput): elements that see some input events as
// they arrive without taking them. Observers of the focus chain see keys,
// modifier keys and edit events; observers of the hit chain at the pointer
// see presses and releases. Each runs from the outermost element inward,
// with the pointer in its own coordinates; disabled elements are skipped.
//
// Thread contract: main (UI) thread only, like the engine.

#include "orvo/ui/input/input_event.h"

namespace orvo::ui {

class engine;

// The focus chain's observers, while the window has focus; asking counts as
// reading focus.
void observeFocus(engine& rt, const InputEvent& ev);
// The observers of the hit chain at the pointer.
void observePointer(engine& rt, const InputEvent& ev);

}  // namespace orvo::ui
