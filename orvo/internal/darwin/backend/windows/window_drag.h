#pragma once

// Window dragging from a drawn drag region. Every left mouse-down in a window
// is remembered; StartDrag of the window then hands that press to AppKit's
// own window drag when the pointer has not moved yet, and otherwise moves the
// window itself, following the drag events through a local event monitor,
// until AppKit or anyone else moves the window in its place. One drag exists
// at a time.
//
// Thread contract: main thread only.

#include "orvo/internal/darwin/objc_types.h"

namespace orvo::darwin::backend {

class window;

// A left mouse-down in w: remembers the event and starts a drag record.
void pressedLeft(window& w, Id event);
// StartDrag of the window.
void startDrag(window& w);
// AppKit will move w's native window (windowWillMove:).
void windowWillMove(window& w);
// w is being torn down.
void forgetDrag(window& w);

// The drag record's phase, for tests: 0 idle, 1 pressed, 2 handed to AppKit,
// 3 moved by the backend, 4 finished.
int dragPhase();

}  // namespace orvo::darwin::backend
